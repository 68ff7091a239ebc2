/*
 * Builds the File, Scan and View menus on the given bar, then gives each entry a mnemonic letter
 * unique within its menu. The File and Scan entries are the shared AppActions objects, so their
 * enabled states come from the actions themselves; refresh and setSettingsAvailable only pass
 * through to them. Each View entry is made from a Screen case and writes that case into the
 * store's screen when triggered. The View actions are kept in screens_ for screenAction.
 */
#include "app/MenuCommands.h"

#include <QMenu>
#include <QMenuBar>

#include "app/AppActions.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "model/RawValueEnum.h"

namespace spanwell {

MenuCommands::MenuCommands(const ViewContext& context, AppActions& actions, QMenuBar* bar, QObject* parent)
    : QObject(parent), actions_(actions) {
    OstrelStore& store = context.bridge.store();

    // No entry opens a second main window: the process has one.
    QMenu* file = bar->addMenu(mnemonicText("File"));
    file->addAction(actions_.settings());
    file->addSeparator();
    file->addAction(actions_.quit());
    // Relays the shared actions' settings request as this object's own signal.
    connect(&actions_, &AppActions::settingsRequested, this, &MenuCommands::settingsRequested);

    QMenu* scan = bar->addMenu(mnemonicText("Scan"));
    scan->addAction(actions_.rescan());
    scan->addAction(actions_.stopScan());
    scan->addSeparator();
    scan->addAction(actions_.findDuplicates());
    scan->addAction(actions_.cleanApproved());
    scan->addSeparator();
    scan->addAction(actions_.emptyTrash());
    scan->addAction(actions_.reveal());

    QMenu* view = bar->addMenu(mnemonicText("View"));
    for (Screen screen : allCases<Screen>()) {
        // Escaped so that an "&" in a screen title shows as itself and is not taken as a mnemonic
        // marker.
        QAction* action = view->addAction(escapeMnemonic(fromUtf8(title(screen))));
        // The key comes from the screen's shortcut character: a '1' gives Ctrl+1.
        action->setShortcut(QKeySequence(QStringLiteral("Ctrl+") + QChar::fromLatin1(shortcut(screen))));
        connect(action, &QAction::triggered, this, [&store, screen] { store.screen.set(screen); });
        screens_[screen] = action;
    }

    // Each entry of a menu gets a letter of its own, in this build's words.
    for (QMenu* menu : {file, scan, view}) {
        QList<QAction*> entries;
        QStringList texts;
        for (QAction* action : menu->actions()) {
            // Separators are left out of both lists, so entries and texts stay index-aligned.
            if (action->isSeparator()) continue;
            entries << action;
            // The texts as shown: each one's "&&" is a single "&".
            texts << QString(action->text()).replace(QLatin1String("&&"), QLatin1String("&"));
        }
        // The loop below assumes one marked text per input text, in the same order.
        const QStringList marked = withMnemonics(texts);
        for (qsizetype i = 0; i < entries.size(); ++i) entries[i]->setText(marked[i]);
    }
}

void MenuCommands::refresh() { actions_.refresh(); }
void MenuCommands::setSettingsAvailable(bool available) { actions_.setSettingsAvailable(available); }

}  // namespace spanwell
