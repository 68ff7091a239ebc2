/*
 * Shows a one-entry context menu modally at a screen position; the path is revealed only if that
 * entry is chosen and a revealer exists.
 */
#include "app/components/lists/RevealMenu.h"

#include <QMenu>

#include "app/style/Texts.h"
#include "app/desktop/FileRevealer.h"

namespace spanwell {

void showRevealMenu(QWidget* parent, const QPoint& globalPosition, FileRevealer* revealer, const std::string& path) {
    QMenu menu(parent);
    QAction* reveal = menu.addAction(controlText("Reveal in Finder"));
    reveal->setEnabled(revealer != nullptr);
    if (menu.exec(globalPosition) == reveal && revealer) revealer->reveal(path);
}

}  // namespace spanwell
