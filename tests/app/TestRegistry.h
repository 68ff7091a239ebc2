/*
 * Declares a registry entry type, the functions that fill and run the registry, and
 * SPANWELL_UI_TEST, which registers a Qt Test class under its own name from a namespace-scope
 * initialiser.
 */
#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace spanwell::testing {

// Each test file registers its Qt Test class under the file's name.
struct RegisteredTest {
    const char* name;
    // This factory is called once for each selected run, so each run gets a fresh test object.
    std::function<std::unique_ptr<QObject>()> make;
};

bool registerTest(const char* name, std::function<std::unique_ptr<QObject>()> make);
int runRegisteredTests(int argc, char** argv);

}  // namespace spanwell::testing

// The bool only exists so its initialiser registers the class before main. #Class is the name
// matched against the first command-line argument.
#define SPANWELL_UI_TEST(Class)                                                                      \
    namespace {                                                                                      \
    const bool Class##Registered =                                                                   \
        ::spanwell::testing::registerTest(#Class, [] { return std::make_unique<Class>(); });         \
    }
