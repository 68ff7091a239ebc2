/*
 * Builds the settings window with four tabs (General, Automation, Menu Bar, Exclusions), each made
 * from the shared view context. It centres itself over its parent's window the first time it is
 * shown, kept within the screen's available area. It closes on Escape, Ctrl+W and the platform's
 * Close keys, and repaints its tab symbols when the palette changes.
 */
#include "app/settings/SettingsWindow.h"

#include <QAction>
#include <QEvent>
#include <QScreen>
#include <algorithm>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/desktop/DesktopServices.h"
#include "app/settings/AutomationSettings.h"
#include "app/settings/ExclusionSettings.h"
#include "app/settings/GeneralSettings.h"

namespace spanwell {

namespace {
// One symbol per tab, in the order the tabs are added; paintTabIcons looks them up by tab index.
const char* const tabSymbols[] = {"gearshape", "wand.and.sparkles", "menubar.rectangle", "hand.raised"};
}

// Centres size over the rect, then clamps it into the available area when that is valid. For
// example, over (100,100) 800×600 a 640×480 window lands at (180,160); on a 1440-wide area an x of
// 900 is clamped to 1440 − 640 = 800. The std::max keeps the left edge when the window is wider
// than the area.
QPoint centredPosition(QRect over, QSize size, QRect available) {
    QPoint at(over.left() + (over.width() - size.width()) / 2, over.top() + (over.height() - size.height()) / 2);
    if (available.isValid()) {
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    }
    return at;
}

SettingsWindow::SettingsWindow(const ViewContext& context, std::vector<std::string> scanRoots, QWidget* parent)
    : QWidget(parent, Qt::Window),
      tabs_(new QTabWidget),
      general_(new GeneralSettings(context, std::move(scanRoots))),
      automation_(new AutomationSettings(context.settings)),
      menuBar_(new MenuBarSettings(context.settings)),
      exclusions_(new ExclusionSettings(context.settings, context.desktop.folderPicker.get())) {
    // The Automation tab is told whether the store can thin snapshots.
    automation_->setSnapshotThinningAvailable(context.bridge.store().canThinSnapshots());
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(localizedText("Settings"));
    setFixedSize(640, 480);
    setAutoFillBackground(true);
    tabs_->setDocumentMode(true);
    tabs_->addTab(general_, controlText("General"));
    tabs_->addTab(automation_, controlText("Automation"));
    tabs_->addTab(menuBar_, controlText("Menu Bar"));
    tabs_->addTab(exclusions_, controlText("Exclusions"));
    paintTabIcons();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->addWidget(tabs_);

    auto* closing = new QAction(this);
    // Ctrl+W named, since the desktop's own Close keys need not include it.
    QList<QKeySequence> keys{QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    // The platform's Close bindings are added without duplicates of Escape or Ctrl+W.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(key)) keys.append(key);
    closing->setShortcuts(keys);
    // Works while focus is anywhere in this window, not only on one widget.
    closing->setShortcutContext(Qt::WindowShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a window of its own is placed; laid out inside another widget, it stays where the layout puts it.
    if (placed_ || !parentWidget() || !isWindow()) return;
    // Placed once: later shows keep wherever the window has been moved.
    placed_ = true;
    const QWidget* over = parentWidget()->window();
    const QScreen* screen = over->screen();
    // Without a screen the rect is invalid and centredPosition does not clamp.
    move(centredPosition(over->frameGeometry(), frameGeometry().size(),
                         screen ? screen->availableGeometry() : QRect()));
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Tab symbols are tinted for the current scheme, so a palette change repaints them.
    if (event->type() == QEvent::PaletteChange) paintTabIcons();
}

// The tabs' symbols in the text colour of the window's scheme, so that they
// show on either palette.
void SettingsWindow::paintTabIcons() {
    const QColor color = themeColors(schemeOf(*this)).textSecondary;
    // Each tab gets the symbol at its index, in the secondary text colour of the window's scheme.
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabIcon(i, tintedSymbolIcon(tabSymbols[i], color));
}

}  // namespace spanwell
