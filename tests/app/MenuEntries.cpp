/*
 * Finds a menu-bar entry for UI tests by matching each submenu entry's text, with every '&'
 * removed, against a key's control text, searching only one level below the bar.
 */
#include "app/MenuEntries.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "app/style/Texts.h"

namespace spanwell::testing {

QAction* menuEntry(const QMainWindow& window, std::string_view key) {
    // An entry's text carries its mnemonic's '&'.
    const QString text = controlText(key);
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* entry : menu->menu()->actions())
                if (QString(entry->text()).remove(QLatin1Char('&')) == text) return entry;
    // A missing entry stops the whole test run.
    qFatal("No menu entry \"%s\"", std::string(key).c_str());
}

}  // namespace spanwell::testing
