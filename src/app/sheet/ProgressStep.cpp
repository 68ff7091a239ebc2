/*
 * Shows the running cleanup's stage, a progress bar and a percent line, with a Stop button. One
 * refresh reads the store's stage and progress. It runs at construction and on each of the
 * bridge's progress and stage signals, so the three displays stay in step.
 */
#include "app/sheet/ProgressStep.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/LinearProgress.h"
#include "app/components/ToneLabel.h"
#include "app/sheet/CleanupSheetLook.h"

namespace spanwell {

ProgressStep::ProgressStep(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      stage_(new ToneLabel(QString(), TextStyle::callout, Tone::secondary)),
      progress_(new LinearProgress),
      percent_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)),
      stop_(new ActionButton(controlText("Stop"), ActionButton::Look::bordered)) {
    auto* title = new ToneLabel(localizedText("Cleaning"), TextStyle::title3);
    title->setFont(textFont(TextStyle::title3, QFont::Bold));
    stage_->setElideMode(Qt::ElideMiddle);
    // With autoDefault off, Stop does not become the default button when it gains focus, so Enter
    // does not press it.
    stop_->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(percent_, 0, Qt::AlignVCenter);
    bottom->addStretch(1);
    bottom->addSpacing(8);
    bottom->addWidget(stop_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addWidget(title);
    column->addSpacing(5);
    column->addWidget(stage_);
    column->addSpacing(18);
    column->addWidget(progress_);
    column->addSpacing(10);
    column->addLayout(bottom);

    // Stop only asks the store to stop. This step changes nothing itself.
    connect(stop_, &QPushButton::clicked, this, [this] { context_.bridge.store().stopCleanup(); });
    connect(&context_.bridge, &StoreBridge::cleanupProgressChanged, this, &ProgressStep::refresh);
    connect(&context_.bridge, &StoreBridge::cleanupStageChanged, this, &ProgressStep::refresh);
    refresh();
}

void ProgressStep::refresh() {
    const OstrelStore& store = context_.bridge.store();
    stage_->setText(fromUtf8(progressStageLine(store.cleanupStage.get())));
    // The bar gets the raw fraction. progressPercentLine clamps its own copy for the text, so a
    // NaN reads 0 there.
    progress_->setFraction(store.cleanupProgress.get());
    percent_->setText(fromUtf8(progressPercentLine(store.cleanupProgress.get())));
}

}  // namespace spanwell
