/*
 * Lays out the sidebar and the detail column in a horizontal splitter with a hairline handle, and
 * follows the store's cleanup state. Each cleanupPhaseChanged presents, replaces or withdraws one
 * CleanupSheetHost, made on first need. Each finishedCleanupChanged may post a desktop
 * notification. The constructor runs presentCleanupSheet once, so a phase that is already set when
 * the view is made is shown at once.
 */
#include "app/RootView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSplitter>

#include "app/style/Appearance.h"
#include "app/CleanupNotification.h"
#include "app/sheet/CleanupSheetHost.h"
#include "app/DetailView.h"
#include "app/ScreenTable.h"
#include "app/SidebarView.h"
#include "app/sheet/CleanupSheet.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/desktop/DesktopServices.h"
#include "model/UserSettings.h"
#include "platform/Settings.h"

namespace spanwell {

namespace {
// Sidebar width bounds in pixels; the ideal is the first size asked of the splitter.
constexpr int sidebarMinimum = 212;
constexpr int sidebarIdeal = 236;
constexpr int sidebarMaximum = 300;
// Wide enough to take with the pointer; it shows as the sidebar's hairline.
constexpr int handleWidth = 6;

// The sidebar's edge: a hairline at its leading side over the detail
// column's fill.
class EdgeHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ThemeColors& colors = themeColors(schemeOf(*this));
        // Fills the whole handle with the window colour first, so the 1-pixel separator at x = 0
        // is the only line drawn.
        painter.fillRect(rect(), colors.window);
        painter.fillRect(QRect(0, 0, 1, height()), colors.separator);
    }
};

class SidebarSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // Every handle of this splitter is an EdgeHandle, so the hairline replaces the style's handle.
    QSplitterHandle* createHandle() override { return new EdgeHandle(orientation(), this); }
};

}  // namespace

RootView::RootView(const ViewContext& context, const ScreenTable& screens, QWidget* parent)
    : QWidget(parent),
      context_(context),
      screens_(screens),
      splitter_(new SidebarSplitter(Qt::Horizontal)),
      sidebar_(new SidebarView(context)),
      detail_(new DetailView(context, screens)) {
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    // Neither column can be dragged down to nothing.
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(handleWidth);
    // Stretch 0 for the sidebar: when the window is resized, the width change goes to the detail
    // column.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({sidebarIdeal, 10'000});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    connect(&context_.bridge, &StoreBridge::cleanupPhaseChanged, this, &RootView::presentCleanupSheet);
    connect(&context_.bridge, &StoreBridge::finishedCleanupChanged, this, &RootView::notifyCleanupFinished);
    presentCleanupSheet();
}

void RootView::presentCleanupSheet() {
    OstrelStore& store = context_.bridge.store();
    const std::optional<CleanupPhase> phase = store.cleanupPhase.get();
    // No phase: the host is withdrawn but kept, and the next phase reuses it.
    if (!phase) {
        if (sheet_) sheet_->withdraw();
        return;
    }
    if (!sheet_) {
        // Every dismissal goes through the store's own operation, never by
        // writing the phase here.
        sheet_ = new CleanupSheetHost([&store] { store.closeCleanupSheet(); }, window());
    }
    // The phase is the sheet's identity: a new phase gets new content.
    if (sheet_->phase() != phase) sheet_->present(*phase, makeCleanupSheet(*phase, context_));
}

void RootView::notifyCleanupFinished() {
    // Read at each finished run, so a change of the setting applies to the next notification.
    const bool notifyAfter = context_.settings.get(setting::notifyAfter);
    const std::optional<NotificationText> text =
        cleanupNotification(context_.bridge.store().finishedCleanup.get(), notifyAfter);
    // Nothing is posted when cleanupNotification gives no text or the desktop has no notification
    // service.
    if (text && context_.desktop.notifications) context_.desktop.notifications->post(fromUtf8(text->title), fromUtf8(text->body));
}

}  // namespace spanwell
