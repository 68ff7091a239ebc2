#include "app/settings/SettingsWindow.h"

#include <QEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Appearance.h"
#include "app/Icons.h"
#include "app/StoreBridge.h"
#include "app/Texts.h"
#include "app/desktop/DesktopServices.h"
#include "app/settings/AutomationSettings.h"
#include "app/settings/ExclusionSettings.h"
#include "app/settings/GeneralSettings.h"

namespace spanwell {

namespace {
const char* const tabSymbols[] = {"gearshape", "wand.and.sparkles", "menubar.rectangle", "hand.raised"};
}

SettingsWindow::SettingsWindow(const ViewContext& context, std::vector<std::string> scanRoots, QWidget* parent)
    : QWidget(parent, Qt::Window),
      tabs_(new QTabWidget),
      general_(new GeneralSettings(context, std::move(scanRoots))),
      automation_(new AutomationSettings(context.settings)),
      menuBar_(new MenuBarSettings(context.settings)),
      exclusions_(new ExclusionSettings(context.settings, context.desktop.folderPicker.get())) {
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
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintTabIcons();
}

// The tabs' symbols in the text colour of the window's scheme, so that they
// show on either palette.
void SettingsWindow::paintTabIcons() {
    const QColor color = themeColors(schemeOf(*this)).textSecondary;
    for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabIcon(i, tintedSymbolIcon(tabSymbols[i], color));
}

}  // namespace spanwell
