/*
 * Keeps a process-wide list of Qt Test classes and runs them. registerTest fills the list during
 * static initialisation. runRegisteredTests fixes the locale, style and icon theme, then runs each
 * class whose name matches an optional first argument. The remaining arguments are passed to every
 * QTest::qExec call.
 */
#include "app/TestRegistry.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "platform/CurrentLocale.h"

namespace spanwell::testing {

namespace {
// A function-local static is built on first use, so the list exists before any registering
// initialiser in another translation unit runs, whatever the static-initialisation order.
std::vector<RegisteredTest>& registry() {
    static std::vector<RegisteredTest> tests;
    return tests;
}
}  // namespace

bool registerTest(const char* name, std::function<std::unique_ptr<QObject>()> make) {
    registry().push_back({name, std::move(make)});
    // The true return value only lets the registration macro make this call from a namespace-scope
    // bool initialiser.
    return true;
}

int runRegisteredTests(int argc, char** argv) {
    // Locale, style and icons are set before any test object is made, so the texts and colours the
    // tests compare do not depend on the machine's settings.
    setCurrentLocale("en_US");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    installStyle(*qApp);
    installIconTheme();
    // For {prog, TreemapTest, -v2}, only is "TreemapTest" and qtArgs becomes {prog, -v2}. For
    // {prog, -v2}, only is null and every class runs.
    const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
    std::vector<char*> qtArgs{argv[0]};
    for (int i = only ? 2 : 1; i < argc; ++i) qtArgs.push_back(argv[i]);
    int failures = 0;
    bool found = false;
    for (const auto& test : registry()) {
        if (only && std::strcmp(only, test.name) != 0) continue;
        found = true;
        auto object = test.make();
        // qExec returns non-zero when a class has failures, and the loop adds those values across
        // classes.
        failures += QTest::qExec(object.get(), static_cast<int>(qtArgs.size()), qtArgs.data());
    }
    // An unknown name, or an empty registry, exits with 1 rather than reporting success for zero
    // tests run.
    if (!found) {
        std::fprintf(stderr, "no test class named %s\n", only ? only : "(any)");
        return 1;
    }
    return failures;
}

}  // namespace spanwell::testing
