// spanwell-shots: builds the application's real widgets in named states and
// writes one PNG per state, so that a person can look at each without a
// desktop. `spanwell-shots --out DIR [STATE…]` (every state when none is
// named), `spanwell-shots --list`.
#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ShotStates.h"
#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/style/Motion.h"
#include "platform/CurrentLocale.h"

using namespace spanwell;

namespace {

int usage() {
    std::fprintf(stderr, "usage: spanwell-shots --out DIR [STATE...]\n       spanwell-shots --list\n");
    return 2;
}

const shots::ShotState* findState(const std::string& name) {
    for (const auto& state : shots::shotStates())
        if (state.name == name) return &state;
    return nullptr;
}

bool writeShot(const shots::ShotState& state, const QDir& out) {
    std::unique_ptr<QWidget> widget = state.build();
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    // The state's size, or the whole widget at its natural size (adjustSize
    // would cap it to a share of the screen).
    widget->resize(state.size.isValid() ? state.size : widget->sizeHint());
    widget->show();
    // Twice: what the first turn's signals change is laid out in the second.
    QApplication::processEvents();
    QApplication::processEvents();
    QString file = out.filePath(QString::fromStdString(state.name) + QStringLiteral(".png"));
    if (!widget->grab().save(file, "PNG")) {
        std::fprintf(stderr, "spanwell-shots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Pictures that look the same on every machine: one locale and time zone,
    // no platform window needed.
    ::setenv("LANG", "en_US.UTF-8", 1);
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    ::setenv("TZ", "America/New_York", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setCurrentLocale("en_US");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--list") {
        for (const auto& state : shots::shotStates())
            std::printf("%-24s %s\n", state.name.c_str(), state.description.c_str());
        return 0;
    }
    if (args.size() < 2 || args[0] != "--out") return usage();

    QApplication app(argc, argv);
    installStyle(app);
    installIconTheme();
    setAnimationsEnabled(false);

    std::vector<const shots::ShotState*> chosen;
    if (args.size() == 2) {
        for (const auto& state : shots::shotStates()) chosen.push_back(&state);
    } else {
        for (size_t i = 2; i < args.size(); ++i) {
            const auto* state = findState(args[i]);
            if (!state) {
                std::fprintf(stderr, "spanwell-shots: no state named %s (see --list)\n", args[i].c_str());
                return 2;
            }
            chosen.push_back(state);
        }
    }
    QDir out(QString::fromLocal8Bit(args[1].c_str()));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "spanwell-shots: cannot create %s\n", args[1].c_str());
        return 1;
    }
    bool ok = true;
    for (const auto* state : chosen) ok = writeShot(*state, out) && ok;
    return ok ? 0 : 1;
}
