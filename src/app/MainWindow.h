#pragma once

#include <QMainWindow>
#include <functional>

#include "app/bridge/ViewContext.h"

namespace spanwell {

class MenuCommands;
class RootView;
class ScreenTable;

// The one main window of the process: 1380×840 at first, at least 1020×660,
// the root view as its content and the menus above; its title is the shown
// screen's title (the desktop adds the application's name).
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const ViewContext& context, const ScreenTable& screens, QWidget* parent = nullptr);

    RootView* rootView() const { return root_; }
    MenuCommands* commands() const { return commands_; }

    // Where a tray icon keeps the application reachable, closing the window
    // hides it; otherwise closing it ends the application. The policy is
    // asked at each close, since a tray can come and go.
    void setHideOnClose(bool hide) {
        hideOnClose_ = [hide] { return hide; };
    }
    void setHideOnClose(std::function<bool()> policy) { hideOnClose_ = std::move(policy); }
    bool hidesOnClose() const { return hideOnClose_ && hideOnClose_(); }
    // The settings entries can be chosen; they emit settingsRequested.
    void setSettingsAvailable(bool available);

signals:
    void settingsRequested();
    // The window was closed, not hidden.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A Delete that no command took (the screen has nothing for it) says why.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const ViewContext& context_;
    RootView* root_;
    MenuCommands* commands_;
    std::function<bool()> hideOnClose_;
};

}  // namespace spanwell
