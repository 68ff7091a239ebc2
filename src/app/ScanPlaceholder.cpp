#include "app/ScanPlaceholder.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/StoreBridge.h"
#include "app/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/LinearProgress.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"

namespace spanwell {

namespace {
constexpr int progressBlockWidth = 420;
constexpr int descriptionWidth = 560;
}  // namespace

ScanPlaceholder::ScanPlaceholder(const ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), pages_(new QStackedLayout(this)) {
    progressPage_ = buildProgressPage();
    pages_->addWidget(progressPage_);
    connect(&context_.bridge, &StoreBridge::scanStateChanged, this, &ScanPlaceholder::refresh);
    refresh();
}

QWidget* ScanPlaceholder::buildProgressPage() {
    auto* page = new QWidget;
    stage_ = new ToneLabel(QString(), TextStyle::headline);
    path_ = new ToneLabel(QString(), TextStyle::caption, Tone::secondary);
    path_->setElideMode(Qt::ElideMiddle);
    progress_ = new LinearProgress;
    counters_ = new ToneLabel(QString(), TextStyle::caption, Tone::tertiary);
    counters_->setAlignment(Qt::AlignHCenter);
    stop_ = new ActionButton(controlText("Stop"), ActionButton::Look::bordered);
    connect(stop_, &QPushButton::clicked, this, [this] { context_.bridge.store().cancelScan(); });

    // The progress block: stage, bar and folder, 420 wide. With a
    // share known the stage stands at the leading edge over the bar; without
    // one, stage, sweeping bar and folder are centred, 4 apart.
    auto* block = new QWidget;
    // The detail column is always wider than this.
    block->setFixedWidth(progressBlockWidth);
    block_ = new QVBoxLayout(block);
    block_->setContentsMargins(0, 0, 0, 0);
    block_->addWidget(stage_);
    block_->addWidget(progress_);
    block_->addWidget(path_);

    auto* column = new QVBoxLayout;
    column->setSpacing(14);
    column->addWidget(block, 0, Qt::AlignHCenter);
    column->addWidget(counters_, 0, Qt::AlignHCenter);
    column->addWidget(stop_, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);
    return page;
}

void ScanPlaceholder::refresh() {
    PlaceholderContent content = placeholderContent(context_.bridge.store().scanState.get());
    if (content.kind == PlaceholderContent::Kind::progress) {
        const bool determinate = content.fraction.has_value();
        stage_->setText(fromUtf8(content.stage));
        path_->setText(fromUtf8(content.path));
        const Qt::Alignment alignment = determinate ? Qt::AlignLeft : Qt::AlignHCenter;
        stage_->setAlignment(alignment);
        path_->setAlignment(alignment);
        block_->setSpacing(determinate ? 6 : 4);
        progress_->setFraction(content.fraction);
        counters_->setText(fromUtf8(content.counters));
        pages_->setCurrentWidget(progressPage_);
        shown_ = std::move(content);
        return;
    }
    // The idle, failed and cancelled views are built anew only when the state they tell changes.
    const bool same = shown_ && shown_->kind == content.kind && shown_->description == content.description &&
                      shown_->recovery == content.recovery;
    if (!same) showState(content);
    shown_ = std::move(content);
}

void ScanPlaceholder::showState(const PlaceholderContent& content) {
    if (stateView_) {
        pages_->removeWidget(stateView_);
        stateView_->deleteLater();
    }
    stateView_ = new UnavailableView(content.symbol, fromUtf8(content.title), fromUtf8(content.description));
    if (content.recovery) {
        // The message over the recovery suggestion, 6 apart, in a centred
        // column narrow enough for lines of an even length.
        auto* column = new QWidget;
        column->setMaximumWidth(descriptionWidth);
        auto* description = new QWidget;
        auto* centred = new QHBoxLayout(description);
        centred->setContentsMargins(0, 0, 0, 0);
        centred->addStretch(1);
        centred->addWidget(column, 100);
        centred->addStretch(1);
        auto* lines = new QVBoxLayout(column);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        auto* message = new ToneLabel(fromUtf8(content.description), TextStyle::body, Tone::secondary);
        auto* recovery = new ToneLabel(fromUtf8(*content.recovery), TextStyle::callout, Tone::secondary);
        for (ToneLabel* line : {message, recovery}) {
            line->setAlignment(Qt::AlignHCenter);
            line->setWordWrap(true);
            lines->addWidget(line);
        }
        stateView_->setDescriptionWidget(description);
    }
    scanButton_ = new ActionButton(escapeMnemonic(fromUtf8(content.actionTitle)), ActionButton::Look::prominent);
    connect(scanButton_, &QPushButton::clicked, this, [this] { context_.bridge.store().startFullScan(); });
    stateView_->addAction(scanButton_);
    pages_->addWidget(stateView_);
    pages_->setCurrentWidget(stateView_);
}

}  // namespace spanwell
