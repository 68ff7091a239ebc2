// `spanwell` answers --help and --version without a window system, and
// refuses what is not one of its options.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/TableRow.h"
#include "app/TestRegistry.h"

using spanwell::testing::TableRow;

namespace {

// status stays -1 when the run timed out or did not end normally, for example after a crash.
// Checks that expect 0 or 1 then fail.
struct Ran {
    int status = -1;
    QString output, errors;
};

// Runs the built program (or the one at `program`) with `arguments` on a
// temporary home, with the window system `platform` and no display to reach.
Ran runSpanwell(const QStringList& arguments, const QString& platform,
                const QString& path = QStringLiteral(SPANWELL_BINARY_DIR "/spanwell")) {
    // QTemporaryDir removes its folder when it goes out of scope, which happens only after the
    // process has ended.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing these variables means the child cannot reach a real display or inherit a platform
    // choice. Only the platform given here, if any, is set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QLatin1String(name));
    // An empty platform leaves QT_QPA_PLATFORM unset, so a -platform argument on the command line
    // is the only choice.
    if (!platform.isEmpty()) environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    environment.insert(QStringLiteral("HOME"), home.path());
    // The data, config and runtime locations all point into the temporary home, so a run neither
    // reads nor writes the user's own files.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(path, arguments);
    Ran ran;
    // The wait is up to 30 seconds. On a timeout the process is killed and reaped, and the default
    // Ran is returned: status -1 and empty output.
    if (!program.waitForFinished(30'000)) {
        program.kill();
        program.waitForFinished();
        return ran;
    }
    // The exit code is only meaningful after a normal exit; after a crash, status keeps -1.
    if (program.exitStatus() == QProcess::NormalExit) ran.status = program.exitCode();
    ran.output = QString::fromUtf8(program.readAllStandardOutput());
    ran.errors = QString::fromUtf8(program.readAllStandardError());
    return ran;
}

}  // namespace

class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    // xcb is requested while DISPLAY is removed, so a zero status shows that help and version are
    // answered without starting a window system.
    void helpAndVersionArePrintedWithNoDisplay() {
        const QString version = QStringLiteral("spanwell " SPANWELL_PROJECT_VERSION "\n");
        const struct {
            QStringList arguments;
            QString platform;
            bool isHelp;
        } cases[] = {
            {{QStringLiteral("--version")}, QStringLiteral("xcb"), false},
            {{QStringLiteral("-v")}, QStringLiteral("xcb"), false},
            {{QStringLiteral("--help")}, QStringLiteral("xcb"), true},
            {{QStringLiteral("-h")}, QStringLiteral("xcb"), true},
            // Qt's own options still reach Qt.
            {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}, QString(), false},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            // The joined arguments label each failure message with the command line that produced
            // it.
            const QByteArray asked = c.arguments.join(QLatin1Char(' ')).toUtf8();
            const Ran ran = runSpanwell(c.arguments, c.platform);
            QVERIFY2(ran.status == 0, asked + ": " + ran.errors.toUtf8());
            if (c.isHelp) {
                QVERIFY2(ran.output.startsWith(QStringLiteral("Usage: ")), asked);
                for (const char* option : {"-h, --help", "-v, --version"})
                    QVERIFY2(ran.output.contains(QLatin1String(option)), asked + ": " + ran.output.toUtf8());
            } else {
                // Version output must be exactly "spanwell <version>" and a newline, with nothing
                // else on stdout.
                QCOMPARE(ran.output, version);
            }
        }
    }

    void aProgramWithoutItsWindowModuleSaysSoAndEnds() {
        // The program alone, with neither the build's nor the install's module to load.
        QTemporaryDir folder;
        const QString alone = folder.filePath(QStringLiteral("spanwell"));
        // Only the binary is copied into an empty folder, so no window module lies beside it.
        QVERIFY(QFile::copy(QStringLiteral(SPANWELL_BINARY_DIR "/spanwell"), alone));
        // The run fails with status 1 and the message on stderr both with no arguments and with
        // --version. In this setup, even --version cannot be answered.
        for (const QStringList& arguments : {QStringList(), QStringList{QStringLiteral("--version")}}) {
            const Ran ran = runSpanwell(arguments, QStringLiteral("offscreen"), alone);
            QCOMPARE(ran.status, 1);
            QVERIFY2(ran.errors.startsWith(QStringLiteral("spanwell: cannot load the window's code: ")),
                     ran.errors.toUtf8());
            QVERIFY(ran.output.isEmpty());
        }
    }

    void anOptionThatIsNotOursIsRefused() {
        const Ran ran = runSpanwell({QStringLiteral("--bogus")}, QStringLiteral("offscreen"));
        QCOMPARE(ran.status, 1);
        // The unknown option is reported on stderr by its name without the leading dashes, and
        // nothing is printed on stdout.
        QVERIFY2(ran.errors.contains(QStringLiteral("Unknown option 'bogus'")), ran.errors.toUtf8());
        QVERIFY(ran.output.isEmpty());
    }

    // Spanwell opens no folder or file it is given: such a word is named and refused.
    void aWordThatIsNoOptionIsRefused() {
        const struct {
            QStringList arguments;
            QString named;
        } cases[] = {
            {{QStringLiteral("Documents")}, QStringLiteral("Documents")},
            {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("a folder")},
             QStringLiteral("a folder")},
            {{QStringLiteral("--"), QStringLiteral("-v")}, QStringLiteral("-v")},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            const Ran ran = runSpanwell(c.arguments, QStringLiteral("offscreen"));
            QCOMPARE(ran.status, 1);
            // In the third row, a word after "--" is taken as an argument even when it looks like
            // an option, so "-v" is named and refused rather than printing the version.
            QVERIFY2(ran.errors.contains(QStringLiteral("spanwell: Unexpected argument '") + c.named + QStringLiteral("'.")),
                     ran.errors.toUtf8());
            QVERIFY(ran.output.isEmpty());
        }
    }
};

SPANWELL_UI_TEST(CommandLineTest)
#include "CommandLineTest.moc"
