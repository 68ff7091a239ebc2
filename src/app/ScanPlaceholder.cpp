/*
 * Drives the detail column's placeholder from the store's scan state. A QStackedLayout holds a
 * progress page that lives as long as the widget, plus at most one state view. refresh runs at
 * construction and on each scanStateChanged signal; it turns the state into a PlaceholderContent
 * through placeholderContent and picks the page. The progress page is only updated in place. The
 * state view, with its description column and scan button, is rebuilt by showState only when its
 * kind, description or recovery text differ from what is on show. shown_ keeps the last content
 * for that comparison and for kind().
 */
#include "app/ScanPlaceholder.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/ProgressBlock.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"

namespace spanwell {

namespace {
// Maximum width of the centred column that holds the message and the recovery suggestion; the
// stretches on either side take the rest of the width.
constexpr int descriptionWidth = 560;
}  // namespace

ScanPlaceholder::ScanPlaceholder(const ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), pages_(new QStackedLayout(this)), progressPage_(new ProgressBlock(14)) {
    // The Stop button is bound to the shared stop-scan action once, because the progress page is
    // never rebuilt.
    bindToAction(progressPage_->stopButton(), context_.actions->stopScan());
    pages_->addWidget(progressPage_);
    connect(&context_.bridge, &StoreBridge::scanStateChanged, this, &ScanPlaceholder::refresh);
    // Runs once here so the page matches the store before the first state change arrives.
    refresh();
}

// These accessors forward to the progress page's own widgets, so they return the same objects
// whichever page is current.
ToneLabel* ScanPlaceholder::stageLabel() const { return progressPage_->stageLabel(); }
ToneLabel* ScanPlaceholder::pathLabel() const { return progressPage_->itemLabel(); }
ToneLabel* ScanPlaceholder::countersLabel() const { return progressPage_->countsLabel(); }
LinearProgress* ScanPlaceholder::progress() const { return progressPage_->bar(); }
ActionButton* ScanPlaceholder::stopButton() const { return progressPage_->stopButton(); }

void ScanPlaceholder::refresh() {
    PlaceholderContent content = placeholderContent(context_.bridge.store().scanState.get());
    if (content.kind == PlaceholderContent::Kind::progress) {
        // Progress is pushed on every call without any comparison, because stage, path, fraction
        // and counters change as the scan goes.
        progressPage_->setProgress(fromUtf8(content.stage), fromUtf8(content.path), content.fraction,
                                   fromUtf8(content.counters));
        pages_->setCurrentWidget(progressPage_);
        // Keeping a progress kind here means the next idle, failed or cancelled state differs in
        // kind and is always rebuilt.
        shown_ = std::move(content);
        return;
    }
    // The idle, failed and cancelled views are built anew only when the state they tell changes.
    const bool same = shown_ && shown_->kind == content.kind && shown_->description == content.description &&
                      shown_->recovery == content.recovery;
    // For example, two failures with the same message and recovery keep the existing view and
    // button; a changed message, or a switch from failed to cancelled, rebuilds them.
    if (!same) showState(content);
    shown_ = std::move(content);
}

void ScanPlaceholder::showState(const PlaceholderContent& content) {
    // The old view is first taken out of the stack, then freed through deleteLater, which defers
    // the deletion to the event loop instead of deleting at once.
    if (stateView_) {
        pages_->removeWidget(stateView_);
        stateView_->deleteLater();
    }
    // The plain description is passed in every case; with recovery text, the two-line description
    // widget built below is handed to the view as well.
    stateView_ = new UnavailableView(content.symbol, fromUtf8(content.title), fromUtf8(content.description));
    if (content.recovery) {
        // The message over the recovery suggestion, 6 apart, in a centred
        // column narrow enough for lines of an even length.
        auto* column = new QWidget;
        column->setMaximumWidth(descriptionWidth);
        auto* description = new QWidget;
        auto* centred = new QHBoxLayout(description);
        centred->setContentsMargins(0, 0, 0, 0);
        // Stretch 1 on each side against 100 for the column keeps the column centred and lets it
        // take nearly all the width, up to its maximum.
        centred->addStretch(1);
        centred->addWidget(column, 100);
        centred->addStretch(1);
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        auto* message = new ToneLabel(fromUtf8(content.description), TextStyle::body, Tone::secondary);
        auto* recovery = new ToneLabel(fromUtf8(*content.recovery), TextStyle::callout, Tone::secondary);
        // Both lines are centred and wrapped, so a long message breaks inside the column instead
        // of widening it.
        for (ToneLabel* line : {message, recovery}) {
            line->setAlignment(Qt::AlignHCenter);
            line->setWordWrap(true);
            lines->addWidget(line);
        }
        stateView_->setDescriptionWidget(description);
    }
    // A new button is made with each view, so scanButton_ always refers to the current view's
    // button.
    scanButton_ = new ActionButton(escapeMnemonic(fromUtf8(content.actionTitle)), ActionButton::Look::prominent);
    // Every state binds to the same rescan action; only the title differs.
    bindToAction(scanButton_, context_.actions->rescan());
    stateView_->addAction(scanButton_);
    pages_->addWidget(stateView_);
    // Making the new view current replaces whatever was on show, whether the progress page or
    // nothing.
    pages_->setCurrentWidget(stateView_);
}

}  // namespace spanwell
