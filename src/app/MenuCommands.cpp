#include "app/MenuCommands.h"

#include <QMenu>
#include <QMenuBar>

#include "app/MenuStates.h"
#include "app/StoreBridge.h"
#include "app/Texts.h"
#include "model/RawValueEnum.h"

namespace spanwell {

MenuCommands::MenuCommands(const ViewContext& context, QMenuBar* bar, QObject* parent)
    : QObject(parent), context_(context) {
    OstrelStore& store = context_.bridge.store();

    // No entry opens a second main window: the process has one.
    QMenu* file = bar->addMenu(controlText("File"));
    settings_ = file->addAction(controlText("Settings…"));
    settings_->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    settings_->setEnabled(false);
    connect(settings_, &QAction::triggered, this, &MenuCommands::settingsRequested);
    file->addSeparator();
    quit_ = file->addAction(controlText("Quit"));
    quit_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit_->setMenuRole(QAction::QuitRole);

    QMenu* scan = bar->addMenu(controlText("Scan"));
    rescan_ = scan->addAction(controlText("Rescan Now"));
    rescan_->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    connect(rescan_, &QAction::triggered, this, [&store] { store.startFullScan(); });
    stopScan_ = scan->addAction(controlText("Stop Scan"));
    stopScan_->setShortcut(QKeySequence(QStringLiteral("Ctrl+.")));
    connect(stopScan_, &QAction::triggered, this, [&store] { store.cancelScan(); });
    scan->addSeparator();
    findDuplicates_ = scan->addAction(controlText("Find Duplicates"));
    connect(findDuplicates_, &QAction::triggered, this, [&store] { store.startDuplicateSearch(); });
    cleanApproved_ = scan->addAction(controlText("Clean Approved Items…"));
    cleanApproved_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    connect(cleanApproved_, &QAction::triggered, this, [&store] {
        // The dashboard first, so that the store stages its selected plan items.
        store.screen.set(Screen::dashboard);
        store.prepareCleanup();
    });
    scan->addSeparator();
    emptyTrash_ = scan->addAction(controlText("Empty Trash"));
    connect(emptyTrash_, &QAction::triggered, this, [&store] { store.emptyTrash(); });
    reveal_ = scan->addAction(controlText("Reveal Selected Folder in Finder"));
    reveal_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+R")));
    connect(reveal_, &QAction::triggered, this, &MenuCommands::revealBrowseSelection);

    QMenu* view = bar->addMenu(controlText("View"));
    for (Screen screen : allCases<Screen>()) {
        QAction* action = view->addAction(escapeMnemonic(fromUtf8(title(screen))));
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QChar::fromLatin1(shortcut(screen))));
        connect(action, &QAction::triggered, this, [&store, screen] { store.screen.set(screen); });
        screens_[screen] = action;
    }

    for (auto signal : {&StoreBridge::scanStateChanged, &StoreBridge::duplicateStateChanged, &StoreBridge::scanChanged})
        connect(&context_.bridge, signal, this, &MenuCommands::refresh);
    refresh();
}

void MenuCommands::setSettingsAvailable(bool available) { settings_->setEnabled(available); }

void MenuCommands::refresh() {
    const OstrelStore& store = context_.bridge.store();
    const MenuStates states = menuStates(store.scanState.get(), store.duplicateState.get(), store.scan->trashBytes);
    rescan_->setEnabled(states.rescan);
    stopScan_->setEnabled(states.stopScan);
    findDuplicates_->setEnabled(states.findDuplicates);
    emptyTrash_->setEnabled(states.emptyTrash);
}

void MenuCommands::revealBrowseSelection() { context_.bridge.store().revealBrowseSelection(); }

}  // namespace spanwell
