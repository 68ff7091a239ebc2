// The window's code of spanwell, the desktop application: a module of its
// own, which the program loads once it has begun reading the saved scan.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/OstrelApp.h"
#include "app/SingleInstance.h"
#include "app/TerminationSignals.h"
#include "app/desktop/SessionBus.h"
#include "entry/AllScreens.h"
#include "entry/WindowEntry.h"
#include "scan/SnapshotStore.h"
#include "services/Analytics.h"
#include "services/HistoryFile.h"

using namespace spanwell;

namespace {

QtMessageHandler qtHandler = nullptr;

// While the application object is made, a fatal message means that no
// window system could be reached: say so plainly and end, instead of aborting.
void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (qtHandler) qtHandler(type, context, message);
        else std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fprintf(stderr,
                 "spanwell: cannot open a window: no graphical session could be reached "
                 "(DISPLAY=%s, WAYLAND_DISPLAY=%s).\n"
                 "spanwell: spanwell-drive does the same work from the command line.\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "",
                 std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "");
    std::_Exit(1);
}

// Ends the program without tearing anything down: the saved scan's read,
// begun first, may still run on a worker and must not meet freed state.
[[noreturn]] void endProgram(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

int spanwellWindowMain(int argc, char** argv, SavedScanRead* begunRead) {
    SavedScanRead savedScanRead = begunRead ? std::move(*begunRead) : nullptr;
    answerHelpAndVersion(argc, argv);
    int status = 0;
    {
        // Before Qt reaches for the session bus.
        keepToTheSessionsOwnBus();
        // The saved scan is read on a worker from here on, unless the program
        // began it, while the window system is reached and the window made:
        // the launch shows it. A second launch ends through endProgram; a
        // wrong command line ends in Qt's parser, with the read using nothing
        // torn down at exit.
        if (!savedScanRead) savedScanRead = startReadingSavedScan();
        qtHandler = qInstallMessageHandler(startupMessages);
        QApplication app(argc, argv);
        qInstallMessageHandler(qtHandler);
        checkCommandLine(app);
        // One Spanwell per session, settled before anything else is made: a
        // later launch (the application menu is how a person gets the
        // window back) brings the running one's window forward and ends.
        std::unique_ptr<SingleInstance> instance = SingleInstance::claim(InstancePlace::ofThisSession());
        if (!instance->isFirst()) {
            if (instance->wasAnswered()) endProgram(0);
            std::fprintf(stderr, "spanwell: Spanwell is running already, but it does not answer.\n");
            endProgram(1);
        }
        const QPalette platformPalette = setUpApplication(app);
        AppEnvironment environment = AppEnvironment::ofThisSession(allScreens(), platformPalette);
        environment.savedScanRead = std::move(savedScanRead);
        OstrelApp shell(std::move(environment));
        quitOnTerminationSignals([&shell] { shell.quit(); });
        instance->onShowRequested([&shell] { shell.openMainWindow(); });
        // The saved scan is read before the window shows, so that the first
        // picture is the restored scan and no window waits on the disk.
        shell.launch();
        shell.mainWindow().show();
        status = QApplication::exec();
        // A launch from now on starts afresh.
        instance.reset();
    }
    // Scans and readings may still run on their threads; the process ends
    // without tearing down what they use, once the last saved scan and the
    // history are written and the analytics client has sent what it holds.
    SnapshotStore::waitForBackgroundSaves();
    finishHistoryWrites();
    Analytics::client()->flush();
    endProgram(status);
}
