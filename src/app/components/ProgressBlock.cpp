/*
 * Builds a progress column that is centred vertically: a fixed-width block of stage, bar and item,
 * then the counts and a Stop button. setProgress refreshes every part. It also switches alignment
 * and spacing according to whether a fraction is known.
 */
#include "app/components/ProgressBlock.h"

#include <QVBoxLayout>

#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/LinearProgress.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

namespace {
constexpr int blockWidth = 420;
}

ProgressBlock::ProgressBlock(int spacing, QWidget* parent)
    : QWidget(parent),
      stage_(new ToneLabel(QString(), TextStyle::headline)),
      item_(new ToneLabel(QString(), TextStyle::caption, Tone::secondary)),
      counts_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)),
      bar_(new LinearProgress),
      stop_(new ActionButton(controlText("Stop"), ActionButton::Look::bordered)) {
    // Middle eliding keeps both ends of a long item visible within the fixed block width.
    item_->setElideMode(Qt::ElideMiddle);
    counts_->setAlignment(Qt::AlignHCenter);

    // The detail column is always wider than the block.
    auto* block = new QWidget;
    // A fixed width lets the bar and the elided item keep one length, whatever text arrives.
    block->setFixedWidth(blockWidth);
    block_ = new QVBoxLayout(block);
    block_->setContentsMargins(0, 0, 0, 0);
    block_->addWidget(stage_);
    block_->addWidget(bar_);
    block_->addWidget(item_);

    auto* column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->addWidget(block, 0, Qt::AlignHCenter);
    column->addWidget(counts_, 0, Qt::AlignHCenter);
    column->addWidget(stop_, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // Equal stretches above and below centre the column in whatever height is offered.
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);
}

void ProgressBlock::setProgress(const QString& stage, const QString& item, std::optional<double> fraction,
                                const QString& counts) {
    const bool determinate = fraction.has_value();
    stage_->setText(stage);
    item_->setText(item);
    const Qt::Alignment alignment = determinate ? Qt::AlignLeft : Qt::AlignHCenter;
    stage_->setAlignment(alignment);
    item_->setAlignment(alignment);
    // Spacing is set on block_ here, which is why that layout is kept as a member.
    block_->setSpacing(determinate ? 6 : 4);
    bar_->setFraction(fraction);
    counts_->setText(counts);
}

}  // namespace spanwell
