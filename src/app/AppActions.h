#pragma once

#include <QObject>
#include <memory>

#include "app/MenuStates.h"
#include "app/bridge/ViewContext.h"

class QAbstractButton;
class QAction;

namespace spanwell {

// The application's commands, one QAction each, shared by every place that
// offers them (the menus, the header, the placeholder, the screens' buttons,
// the cleanup summary, the tray panel and the keyboard), so that a command behaves the same
// wherever it is started. refresh() is the one place that sets whether each
// can be chosen (from menuStates). Quit is left to the application, which
// knows how to end.
class AppActions : public QObject {
    Q_OBJECT
public:
    explicit AppActions(const ViewContext& context, QObject* parent = nullptr);

    QAction* rescan() const { return rescan_; }
    QAction* stopScan() const { return stopScan_; }
    QAction* findDuplicates() const { return findDuplicates_; }
    QAction* cleanApproved() const { return cleanApproved_; }
    // "Keep Newest, Trash Rest": the duplicates screen's extra copies staged
    // for the cleanup sheet. A button's command, in no menu.
    QAction* keepNewest() const { return keepNewest_; }
    QAction* emptyTrash() const { return emptyTrash_; }
    // "Show Selected Folder in File Manager": the browse selection, else the home folder.
    QAction* reveal() const { return reveal_; }
    // The shown screen's "Move to Trash" (Delete), with that screen's own confirmation.
    QAction* moveToTrash() const { return moveToTrash_; }
    QAction* settings() const { return settings_; }
    QAction* quit() const { return quit_; }

    void refresh();
    // Why Delete does nothing on the shown screen now; empty where it acts.
    QString deleteKeyNote() const;
    // Settings… can be chosen once something opens the settings.
    void setSettingsAvailable(bool available);

signals:
    void settingsRequested();
    // "Move to Trash" on the browse screen, which asks first.
    void browseTrashRequested();

private:
    TrashTarget trashTarget() const;

    const ViewContext& context_;
    bool settingsAvailable_ = false;
    QAction* rescan_;
    QAction* stopScan_;
    QAction* findDuplicates_;
    QAction* cleanApproved_;
    QAction* keepNewest_;
    QAction* emptyTrash_;
    QAction* reveal_;
    QAction* moveToTrash_;
    QAction* settings_;
    QAction* quit_;
};

// Makes the shared commands over `context` and sets them as its actions; they
// are to go before the context's bridge.
std::unique_ptr<AppActions> attachActions(ViewContext& context);

// Makes `button` run `action` when clicked and follow whether it can be chosen.
void bindToAction(QAbstractButton* button, QAction* action);

}  // namespace spanwell
