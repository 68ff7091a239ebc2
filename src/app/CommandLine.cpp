#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/style/Texts.h"
#include "base/ProjectIdentity.h"

namespace spanwell {

namespace {

void describe(QCommandLineParser& parser) {
    QCoreApplication::setApplicationVersion(fromUtf8(projectVersion()));
    parser.setApplicationDescription(
        localizedText("Spanwell shows where your disk space goes and frees what can safely go."));
    parser.addHelpOption();
    parser.addVersionOption();
}

}  // namespace

void answerHelpAndVersion(int argc, char** argv) {
    if (argc <= 1) return;
    // A copy: the application object made later reads the arguments as given.
    int count = argc;
    std::vector<char*> arguments(argv, argv + argc + 1);
    QCoreApplication probe(count, arguments.data());
    QCommandLineParser parser;
    describe(parser);
    // Qt's own options are not known here; the second reading judges them.
    if (parser.parse(probe.arguments())) parser.process(probe.arguments());
}

void checkCommandLine(const QCoreApplication& app) {
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);
    // Spanwell takes no folder or file to open: a word that is no option is refused as an unknown option is.
    if (const QStringList words = parser.positionalArguments(); !words.isEmpty()) {
        std::fprintf(stderr, "spanwell: Unexpected argument '%s'.\n", words.first().toLocal8Bit().constData());
        std::exit(1);
    }
}

}  // namespace spanwell
