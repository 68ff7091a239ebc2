/*
 * Sets up the main window: the RootView as its content, the menu bar commands, and window-level
 * shortcuts for Delete and F10. Its title follows the detail view's title. Closing either hides
 * the window or reports closed(). An unmodified Delete that cannot act shows the reason as a
 * tooltip instead.
 */
#include "app/MainWindow.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QToolTip>

#include "app/AppActions.h"
#include "app/DetailView.h"
#include "app/MenuCommands.h"
#include "app/RootView.h"
#include "app/SidebarView.h"

namespace spanwell {

MainWindow::MainWindow(const ViewContext& context, const ScreenTable& screens, QWidget* parent)
    : QMainWindow(parent),
      context_(context),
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
        // If the bar has no menus yet, F10 does nothing.
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });
    addAction(openMenus);
}

void MainWindow::setSettingsAvailable(bool available) { commands_->setSettingsAvailable(available); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // When hiding on close, the event is ignored so the window object stays alive and closed() is
    // not emitted.
    if (hidesOnClose()) {
        hide();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    // closed() is emitted only when the base handler left the close accepted.
    if (event->isAccepted()) emit closed();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Only Delete with no modifiers is checked; any other key gets an empty note and normal
    // handling.
    const QString note = event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier
                             ? context_.actions->deleteKeyNote()
                             : QString();
    // An empty note means Delete acts on the shown screen, so the event goes on to the normal
    // handling where the moveToTrash shortcut can run.
    if (note.isEmpty()) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // Beside the focused row, else the focused control.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    QPoint at = focus->rect().center();
    // For a list with a current row, the tooltip is anchored at that row's bottom-left in viewport
    // coordinates, since visualRect is measured in the viewport.
    if (const auto* list = qobject_cast<QAbstractItemView*>(focus); list && list->currentIndex().isValid()) {
        focus = list->viewport();
        at = list->visualRect(list->currentIndex()).bottomLeft();
    }
    QToolTip::showText(focus->mapToGlobal(at), note, focus);
    event->accept();
}

}  // namespace spanwell
