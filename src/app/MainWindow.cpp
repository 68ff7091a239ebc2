#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>

#include "app/AppActions.h"
#include "app/DetailView.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SidebarView.h"

namespace spanwell {

MainWindow::MainWindow(const ViewContext& context, const ScreenTable& screens, QWidget* parent)
    : QMainWindow(parent),
      root_(new RootView(context, screens)),
      commands_(new MenuCommands(context, *context.actions, menuBar(), this)) {
    setObjectName(QStringLiteral("mainWindow"));
    resize(1380, 840);
    setMinimumSize(1020, 660);
    setCentralWidget(root_);
    setWindowTitle(root_->detail()->title());
    connect(root_->detail(), &DetailView::titleChanged, this, &QWidget::setWindowTitle);
    connect(commands_, &MenuCommands::settingsRequested, this, &MainWindow::settingsRequested);

    // Delete moves the shown screen's choice to the Trash; it is in no menu.
    addAction(context.actions->moveToTrash());
    // F10 opens the first menu, as on other desktops' windows.
    auto* openMenus = new QAction(this);
    openMenus->setShortcut(QKeySequence(Qt::Key_F10));
    connect(openMenus, &QAction::triggered, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });
    addAction(openMenus);
}

void MainWindow::setSettingsAvailable(bool available) { commands_->setSettingsAvailable(available); }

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
