#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QMenuBar>

#include "app/DetailView.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SidebarView.h"

namespace spanwell {

MainWindow::MainWindow(const ViewContext& context, const ScreenTable& screens, QWidget* parent)
    : QMainWindow(parent), root_(new RootView(context, screens)), commands_(new MenuCommands(context, menuBar(), this)) {
    setObjectName(QStringLiteral("mainWindow"));
    resize(1380, 840);
    setMinimumSize(1020, 660);
    setCentralWidget(root_);
    setWindowTitle(root_->detail()->title());
    connect(root_->detail(), &DetailView::titleChanged, this, &QWidget::setWindowTitle);
    connect(commands_, &MenuCommands::settingsRequested, this, &MainWindow::settingsRequested);
    connect(root_->sidebar(), &SidebarView::settingsRequested, this, &MainWindow::settingsRequested);
}

void MainWindow::setSettingsAvailable(bool available) {
    commands_->setSettingsAvailable(available);
    root_->sidebar()->setSettingsAvailable(available);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (hidesOnClose()) {
        hide();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

}  // namespace spanwell
