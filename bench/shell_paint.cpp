// The window module of the first paint's measured process (bench/CMakeLists:
// paint_launch, the program's own main, loads it): the application as the
// program makes it, over the read of the saved scan the program began, ended
// once its main window has been painted, saying "painted".
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ShellApplication.h"
#include "app/MainWindow.h"
#include "entry/WindowEntry.h"

using namespace spanwell;

namespace {

// Says "painted" once the main window's first paint has been delivered, then ends.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

}  // namespace

int spanwellWindowMain(int argc, char** argv, SavedScanRead* begunRead) {
    SavedScanRead savedScanRead = begunRead ? std::move(*begunRead) : nullptr;
    if (!savedScanRead) savedScanRead = startReadingSavedScan();
    QApplication app(argc, argv);
    auto shell = bench::makeApplication(app, std::move(savedScanRead));
    shell->launch();
    FirstPaint watcher;
    shell->mainWindow().installEventFilter(&watcher);
    shell->mainWindow().show();
    return QApplication::exec();
}
