/*
 * Fills the dashboard's summary card from the store: the scanned volume's caption, free bytes,
 * "available of" text and sentence, the health gauge with its band word and history trend, and the
 * category bar. The constructor only lays out empty labels, and refresh() writes every value.
 * refresh() runs once at construction, again on each of the bridge's scan, health-score and
 * history signals, and on a palette change, because the headline's tint depends on the scheme.
 */
#include "screens/overview/VolumeSummaryCard.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/CaptionLabel.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/overview/CategoryBar.h"
#include "screens/overview/DashboardLook.h"
#include "screens/overview/HealthGauge.h"

namespace spanwell {

VolumeSummaryCard::VolumeSummaryCard(StoreBridge& bridge, QWidget* parent)
    : Card(18, 0, parent),
      bridge_(bridge),
      caption_(new CaptionLabel(QString())),
      headline_(new ToneLabel(QString(), TextStyle::largeTitle)),
      availableOf_(new ToneLabel(QString(), TextStyle::title3, Tone::secondary)),
      sentence_(new ToneLabel(QString(), TextStyle::callout, Tone::secondary)),
      gauge_(new HealthGauge),
      word_(new ToneLabel(QString(), TextStyle::callout)),
      trend_(new ToneLabel(QString(), TextStyle::caption, Tone::secondary)),
      bar_(new CategoryBar) {
    // The fonts are set before the lift below is measured; measuring first would align the texts
    // by their default fonts.
    headline_->setFont(sizedFont(34, QFont::DemiBold));
    availableOf_->setFont(textFont(TextStyle::title3, QFont::Medium));
    word_->setFont(textFont(TextStyle::callout, QFont::DemiBold));
    sentence_->setWordWrap(true);
    trend_->setWordWrap(true);

    // The headline and "available of …" share a baseline: the smaller text
    // is lifted by the difference of the two descents.
    auto* figures = new QHBoxLayout;
    figures->setSpacing(8);
    figures->addWidget(headline_, 0, Qt::AlignBottom);
    // For example, a headline descent of 8 and a smaller descent of 5 give a lift of 3. That
    // becomes a bottom margin, so the baselines meet when both labels are bottom-aligned. A
    // negative difference is clamped to no margin.
    const int lift = QFontMetrics(headline_->font()).descent() - QFontMetrics(availableOf_->font()).descent();
    availableOf_->setContentsMargins(0, 0, 0, std::max(0, lift));
    figures->addWidget(availableOf_, 0, Qt::AlignBottom);
    figures->addStretch(1);

    auto* volume = new QVBoxLayout;
    volume->setSpacing(6);
    volume->addWidget(caption_);
    volume->addLayout(figures);
    volume->addWidget(sentence_);

    auto* words = new QWidget;
    // Caps the word-and-trend column so that a long trend text wraps instead of widening the
    // health side.
    words->setMaximumWidth(140);
    auto* wordColumn = new QVBoxLayout(words);
    wordColumn->setContentsMargins(0, 0, 0, 0);
    wordColumn->setSpacing(2);
    wordColumn->addWidget(word_);
    wordColumn->addWidget(trend_);

    auto* health = new QHBoxLayout;
    health->setSpacing(14);
    health->addWidget(gauge_, 0, Qt::AlignVCenter);
    health->addWidget(words, 0, Qt::AlignVCenter);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addLayout(volume, 1);
    top->addSpacing(12);
    top->addLayout(health);
    // The gauge and its words stay at the top of the row even when the volume column is taller.
    top->setAlignment(health, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(18);
    column->addLayout(top);
    column->addWidget(bar_);
    addLayout(column);

    // All three signals lead to the same full refresh.
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::healthScoreChanged, &StoreBridge::historyChanged})
        connect(&bridge_, signal, this, &VolumeSummaryCard::refresh);
    refresh();
}

void VolumeSummaryCard::changeEvent(QEvent* event) {
    Card::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

void VolumeSummaryCard::refresh() {
    const OstrelStore& store = bridge_.store();
    const VolumeInfo& volume = store.scan->volume;
    const ColorScheme scheme = schemeOf(*this);
    caption_->setText(captionText(fromUtf8(volumeCaption(volume))));
    // The headline shows the volume's free bytes as stored, with no size scale applied.
    headline_->setText(fromUtf8(formatBytes(volume.free)));
    const std::optional<NamedColor> freeColor = freeSpaceColor(volume);
    // When freeSpaceColor gives no colour the tint is cleared, and the label keeps its own tone.
    headline_->setTint(freeColor ? std::optional<QColor>(namedColor(*freeColor, scheme)) : std::nullopt);
    availableOf_->setText(fromUtf8(availableOfText(volume)));
    sentence_->setText(fromUtf8(freeSpaceSentence(volume)));
    const int64_t score = store.healthScore.get();
    gauge_->setScore(score);
    // The score is mapped to a band, and the band to its word.
    word_->setText(fromUtf8(healthWord(healthBand(score))));
    trend_->setText(fromUtf8(healthTrendText(store.history.get())));
    // The measured trash is first merged into the scan's categories, and the segments are then
    // sized against the volume using the store's size scale.
    bar_->setSegments(
        categorySegments(withMeasuredTrash(store.scan->categories, store.scan->trashBytes), volume, store.sizeScale()));
}

}  // namespace spanwell
