#pragma once

#include <QObject>
#include <map>

#include "app/bridge/ViewContext.h"
#include "model/Navigation.h"

class QAction;
class QMenuBar;

namespace spanwell {

class AppActions;

// The main window's menus: File (Settings…, Quit), Scan (the scan,
// duplicate, cleanup and Trash operations) and View (one entry per screen,
// Ctrl+1 to Ctrl+9), each with its mnemonic (Alt+F, Alt+S, Alt+V), and each
// entry with a mnemonic of its own within its menu. The File
// and Scan entries are the application's shared commands (Quit is the
// application's to carry out: it connects the shared Quit action); the View
// entries set the store's screen.
class MenuCommands : public QObject {
    Q_OBJECT
public:
    MenuCommands(const ViewContext& context, AppActions& actions, QMenuBar* bar, QObject* parent = nullptr);

    void refresh();
    // Settings… can be chosen once something opens the settings.
    void setSettingsAvailable(bool available);

    QAction* screenAction(Screen screen) const { return screens_.at(screen); }

signals:
    void settingsRequested();

private:
    AppActions& actions_;
    std::map<Screen, QAction*> screens_;
};

}  // namespace spanwell
