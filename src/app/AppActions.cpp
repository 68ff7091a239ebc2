/*
 * Builds the application's menu actions, connects each one's trigger to the store reached through
 * the context's bridge, and keeps their enabled states in step with that store. Whenever a listed
 * bridge signal fires, the states are recomputed through menuStates. attachActions creates the set
 * and records it in the context, and bindToAction mirrors an action onto a button.
 */
#include "app/AppActions.h"

#include <QAbstractButton>
#include <QAction>
#include <algorithm>

#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"

namespace spanwell {

namespace {

// The action is parented to owner, so Qt deletes it along with owner. Its text goes through
// controlText, and a null shortcut leaves the action without a key sequence.
QAction* makeAction(QObject* owner, std::string_view text, const char* shortcut = nullptr) {
    auto* action = new QAction(controlText(text), owner);
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    return action;
}

}  // namespace

// Each lambda captures the store by reference and uses this as its context, so the store must
// outlive this object; the connections end when it is destroyed.
AppActions::AppActions(const ViewContext& context, QObject* parent)
    : QObject(parent),
      context_(context),
      rescan_(makeAction(this, "Rescan Now", "Ctrl+R")),
      stopScan_(makeAction(this, "Stop Scan", "Ctrl+.")),
      findDuplicates_(makeAction(this, "Find Duplicates")),
      cleanApproved_(makeAction(this, "Clean Approved Items…", "Ctrl+Alt+S")),
      keepNewest_(makeAction(this, "Keep Newest, Trash Rest")),
      emptyTrash_(makeAction(this, "Empty Trash")),
      reveal_(makeAction(this, "Reveal Selected Folder in Finder", "Ctrl+Shift+R")),
      moveToTrash_(makeAction(this, "Move to Trash", "Del")),
      settings_(makeAction(this, "Settings…", "Ctrl+,")),
      quit_(makeAction(this, "Quit", "Ctrl+Q")) {
    quit_->setMenuRole(QAction::QuitRole);
    // Ctrl+Q from whatever window is in front, not only from the one whose
    // menu carries it (see OstrelApp, which gives it to every window).
    quit_->setShortcutContext(Qt::ApplicationShortcut);
    settings_->setMenuRole(QAction::PreferencesRole);
    OstrelStore& store = context_.bridge.store();
    connect(rescan_, &QAction::triggered, this, [&store] { store.startFullScan(); });
    connect(stopScan_, &QAction::triggered, this, [&store] { store.cancelScan(); });
    connect(findDuplicates_, &QAction::triggered, this, [&store] { store.startDuplicateSearch(); });
    connect(cleanApproved_, &QAction::triggered, this, [&store] {
        // The dashboard first, so that the store stages its selected plan items.
        store.screen.set(Screen::dashboard);
        store.prepareCleanup();
    });
    connect(keepNewest_, &QAction::triggered, this, [&store] {
        // What is staged follows the shown screen: the duplicates' extra copies.
        store.screen.set(Screen::duplicates);
        store.prepareCleanup();
    });
    connect(emptyTrash_, &QAction::triggered, this, [&store] { store.emptyTrash(); });
    connect(reveal_, &QAction::triggered, this, [&store] { store.revealBrowseSelection(); });
    connect(moveToTrash_, &QAction::triggered, this, [this, &store] {
        // On the browse screen the selection is handed to whatever listens to browseTrashRequested
        // rather than being staged by prepareCleanup.
        if (store.screen.get() == Screen::browse) emit browseTrashRequested();
        else store.prepareCleanup();  // stages the screen's ticked items and opens the cleanup sheet
    });
    connect(settings_, &QAction::triggered, this, &AppActions::settingsRequested);

    // Every signal that can change an enabled state or the trash target must be listed here.
    // Otherwise the affected item stays stale until some other listed signal happens to fire.
    for (auto signal : {&StoreBridge::scanStateChanged, &StoreBridge::duplicateStateChanged,
                        &StoreBridge::duplicatesChanged, &StoreBridge::scanChanged,
                        &StoreBridge::hasScannedChanged, &StoreBridge::screenChanged,
                        &StoreBridge::browseSelectionChanged, &StoreBridge::selectedLargeFilesChanged,
                        &StoreBridge::selectedAppsChanged})
        connect(&context_.bridge, signal, this, &AppActions::refresh);
    // Sets the initial states, because none of the signals above has fired yet.
    refresh();
}

// The flag only feeds menuStates, so it is applied by refreshing at once.
void AppActions::setSettingsAvailable(bool available) {
    settingsAvailable_ = available;
    refresh();
}

// deleteKeyNote and refresh both read this snapshot, so the Delete note and the Move to Trash
// state are judged from the same values.
TrashTarget AppActions::trashTarget() const {
    const OstrelStore& store = context_.bridge.store();
    return {store.hasScanned.get(), store.screen.get(), store.canTrashBrowseSelection(),
            store.selectedLargeFiles->size(), store.selectedApps->size()};
}

QString AppActions::deleteKeyNote() const {
    const std::optional<std::string> note = spanwell::deleteKeyNote(trashTarget());
    // No note yields an empty QString.
    return note ? fromUtf8(*note) : QString();
}

void AppActions::refresh() {
    const OstrelStore& store = context_.bridge.store();
    // copiesToTrash is true if any group has a removable URL. With no groups, or with groups that
    // have none, it is false.
    const bool copiesToTrash = std::any_of(store.duplicates->begin(), store.duplicates->end(),
                                           [](const DuplicateGroup& group) { return !group.removableURLs().empty(); });
    const MenuStates states = menuStates(store.scanState.get(), store.duplicateState.get(), store.scan->trashBytes,
                                         trashTarget(), settingsAvailable_, copiesToTrash);
    // refresh leaves cleanApproved_, reveal_ and quit_ as they are.
    rescan_->setEnabled(states.rescan);
    stopScan_->setEnabled(states.stopScan);
    findDuplicates_->setEnabled(states.findDuplicates);
    emptyTrash_->setEnabled(states.emptyTrash);
    moveToTrash_->setEnabled(states.moveToTrash);
    keepNewest_->setEnabled(states.keepNewest);
    settings_->setEnabled(states.settings);
}

std::unique_ptr<AppActions> attachActions(ViewContext& context) {
    auto actions = std::make_unique<AppActions>(context);
    // context.actions is a plain pointer, valid only while the caller keeps the returned object.
    context.actions = actions.get();
    return actions;
}

void bindToAction(QAbstractButton* button, QAction* action) {
    // The state is copied first because enabledChanged reports only later changes.
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    QObject::connect(button, &QAbstractButton::clicked, action, [action] { action->trigger(); });
}

}  // namespace spanwell
