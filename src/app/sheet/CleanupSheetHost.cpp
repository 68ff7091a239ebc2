#include "app/sheet/CleanupSheetHost.h"

#include <QVBoxLayout>

#include "app/style/Texts.h"

namespace spanwell {

CleanupSheetHost::CleanupSheetHost(Dismiss dismiss, QWidget* parent) : QDialog(parent), dismiss_(std::move(dismiss)) {
    setWindowModality(Qt::WindowModal);
    setWindowTitle(localizedText("Clean Up"));
    setMinimumWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The sheet is as large as the step it shows, and follows it: each step,
    // and a step whose content grows or shrinks, sizes it anew.
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void CleanupSheetHost::present(CleanupPhase phase, QWidget* content) {
    phase_ = phase;
    if (content_) {
        layout()->removeWidget(content_);
        // Out of sight now; it goes after this turn (its own button may have led here).
        content_->hide();
        content_->deleteLater();
    }
    content_ = content;
    layout()->addWidget(content_);
    if (!isVisible()) show();
}

void CleanupSheetHost::withdraw() {
    phase_.reset();
    hide();
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
        content_ = nullptr;
    }
}

void CleanupSheetHost::reject() {
    // QDialog's close event and Escape both end here; staying visible makes
    // the close event be ignored.
    if (phase_ == CleanupPhase::running) return;
    if (dismiss_) dismiss_();
}

}  // namespace spanwell
