#pragma once

#include <QObject>
#include <map>

#include "app/ViewContext.h"
#include "model/Navigation.h"

class QAction;
class QMenuBar;

namespace spanwell {

// The main window's menus: File (Settings…, Quit), Scan (the scan,
// duplicate, cleanup and Trash operations) and View (one entry per screen,
// Ctrl+1 to Ctrl+9). Each entry calls a store operation or sets the store's
// screen; the Scan entries' enabled states follow the store. Quit is the
// application's to carry out: it connects quitAction().
class MenuCommands : public QObject {
    Q_OBJECT
public:
    MenuCommands(const ViewContext& context, QMenuBar* bar, QObject* parent = nullptr);

    void refresh();
    // Settings… can be chosen once something opens the settings.
    void setSettingsAvailable(bool available);

    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }
    QAction* rescanAction() const { return rescan_; }
    QAction* stopScanAction() const { return stopScan_; }
    QAction* findDuplicatesAction() const { return findDuplicates_; }
    QAction* cleanApprovedAction() const { return cleanApproved_; }
    QAction* emptyTrashAction() const { return emptyTrash_; }
    QAction* revealAction() const { return reveal_; }
    QAction* screenAction(Screen screen) const { return screens_.at(screen); }

signals:
    void settingsRequested();

private:
    void revealBrowseSelection();

    const ViewContext& context_;
    QAction* settings_;
    QAction* quit_;
    QAction* rescan_;
    QAction* stopScan_;
    QAction* findDuplicates_;
    QAction* cleanApproved_;
    QAction* emptyTrash_;
    QAction* reveal_;
    std::map<Screen, QAction*> screens_;
};

}  // namespace spanwell
