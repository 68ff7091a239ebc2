/*
 * Builds the storage health screen inside a scroll: a summary card (device caption, free
 * percentage, gauge, narrative), six fact cards, a low-space banner and a platform note. All
 * widgets are created once by the build methods; refresh recomputes a StorageHealth from the store
 * and the live sample on every scan, plan or sample signal and writes its texts into them. An
 * event filter on the top row calls arrange with the row's width, switching summary and facts
 * between side by side and stacked. paintSymbols re-tints both icons whenever the palette changes.
 */
#include "screens/overview/StorageHealthView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/AdaptiveGrid.h"
#include "app/components/CaptionLabel.h"
#include "app/components/Card.h"
#include "app/components/FlushCard.h"
#include "app/components/MetricValue.h"
#include "app/components/ScreenScroll.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/LinearGauge.h"
#include "screens/overview/StorageHealthLook.h"

namespace spanwell {

namespace {

// The facts column's fixed width when it sits beside the summary.
constexpr int factsWidth = 356;
// The largest width the stacked facts grid takes; it shrinks below this on narrow screens.
constexpr int stackedFactsWidth = 548;
constexpr int summaryMaxWidth = 780;
constexpr int bannerSymbolSize = 20;
constexpr int noteSymbolSize = 14;

// Without a monitor the zero sample is used, as on the dashboard's tiles.
StorageHealth currentHealth(const StoreBridge& bridge) {
    const OstrelStore& store = bridge.store();
    StorageHealthInput input;
    input.volume = store.scan->volume;
    input.device = store.scan->device;
    input.reclaimableBytes = store.reclaimableBytes();
    input.sizeScale = store.sizeScale();
    input.sample = bridge.monitor() ? bridge.monitor()->sample().get() : SystemSample::zero();
    input.now = Date::now();
    return storageHealth(input);
}

// Two texts on one baseline: both stand on the row's bottom, and the one
// with less below its baseline is lifted by the difference.
QHBoxLayout* baselineRow(ToneLabel* large, ToneLabel* small, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    // Example: a large descent of 9 and a small descent of 4 give the smaller text a 5 px bottom
    // margin; a negative difference is clamped to no margin.
    const int lift = QFontMetrics(large->font()).descent() - QFontMetrics(small->font()).descent();
    small->setContentsMargins(0, 0, 0, std::max(0, lift));
    row->addWidget(large, 0, Qt::AlignBottom);
    row->addWidget(small, 0, Qt::AlignBottom);
    row->addStretch(1);
    return row;
}

ToneLabel* wrapping(ToneLabel* label) {
    label->setWordWrap(true);
    return label;
}

}  // namespace

StorageHealthView::StorageHealthView(const ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context) {
    auto* scroll = new ScreenScroll;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    top_ = new QWidget;
    topLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, top_);
    topLayout_->setContentsMargins(0, 0, 0, 0);
    topLayout_->setSpacing(14);
    // The cast relies on buildSummary building a Card. Both builders run before anything is added
    // to topLayout_, because facts_ must already exist.
    summary_ = static_cast<Card*>(buildSummary());
    buildFacts();
    summary_->setMaximumWidth(summaryMaxWidth);
    topLayout_->addWidget(summary_, 1, Qt::AlignTop);
    topLayout_->addWidget(facts_, 0, Qt::AlignTop);
    topLayout_->addStretch(0);
    // Filtering top_'s own resizes lets arrange use the width the two columns actually have.
    top_->installEventFilter(this);
    scroll->addSection(top_);
    // banner_ is assigned before refresh runs, since refresh sets its visibility.
    scroll->addSection(banner_ = buildBanner());
    scroll->addSection(buildPlatformNote());

    StoreBridge& bridge = context_.bridge;
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::planChanged, &StoreBridge::sampleChanged})
        connect(&bridge, signal, this, &StorageHealthView::refresh);
    // The icon labels already exist here, and they get their pixmaps before the first palette
    // change.
    paintSymbols();
    refresh();
    // The starting width counts as side by side; the call also sets arranged_, so later resizes
    // act only when the mode changes.
    arrange(sideBySideHealthWidth);
}

QWidget* StorageHealthView::buildSummary() {
    auto* card = new Card(18, 0);
    device_ = new CaptionLabel(QString());
    device_->setElideMode(Qt::ElideRight);
    card->addWidget(device_);

    percent_ = new ToneLabel(QString(), TextStyle::body);
    percent_->setFont(sizedFont(36, QFont::DemiBold));
    auto* still = new ToneLabel(localizedText("% of the volume still free"), TextStyle::title3, Tone::secondary);
    QFont stillFont = still->font();
    stillFont.setWeight(QFont::Medium);
    still->setFont(stillFont);
    still->setElideMode(Qt::ElideRight);
    card->contentLayout()->addSpacing(7);
    card->addLayout(baselineRow(percent_, still, 8));

    card->contentLayout()->addSpacing(16);
    gauge_ = new LinearGauge;
    card->addWidget(gauge_);

    card->contentLayout()->addSpacing(8);
    auto* figures = new QHBoxLayout;
    used_ = new ToneLabel(QString(), TextStyle::caption, Tone::secondary);
    free_ = new ToneLabel(QString(), TextStyle::caption, Tone::secondary);
    figures->addWidget(used_);
    figures->addStretch(1);
    figures->addWidget(free_);
    card->addLayout(figures);

    card->contentLayout()->addSpacing(15);
    card->addWidget(new Divider);
    card->contentLayout()->addSpacing(15);
    narrative_ = wrapping(new ToneLabel(QString(), TextStyle::callout, Tone::secondary));
    card->addWidget(narrative_);
    return card;
}

void StorageHealthView::buildFacts() {
    facts_ = new AdaptiveGrid(164, 260, 12, 12);
    // Six cards, one for each fact storageHealth returns; refresh pairs them by index.
    for (int i = 0; i < 6; ++i) {
        auto* card = new Card(14, 4);
        // Every card of a row takes the row's height, so the rows stay even.
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        Fact fact{new CaptionLabel(QString()), new MetricValue(QString(), QString(), 20),
                  wrapping(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary))};
        fact.label->setElideMode(Qt::ElideRight);
        card->addWidget(fact.label);
        card->addWidget(fact.value);
        card->addWidget(fact.note);
        card->contentLayout()->addStretch(1);
        facts_->addWidget(card);
        factWidgets_.push_back(fact);
    }
}

Card* StorageHealthView::buildBanner() {
    auto* card = new Card(16, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    bannerIcon_ = new QLabel;
    bannerIcon_->setFixedSize(bannerSymbolSize, bannerSymbolSize);
    row->addWidget(bannerIcon_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new ToneLabel(localizedText("Free space is very low"), TextStyle::headline));
    bannerText_ = wrapping(new ToneLabel(QString(), TextStyle::callout, Tone::secondary));
    texts->addWidget(bannerText_);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    seePlan_ = new ActionButton(controlText("See Plan"), ActionButton::Look::bordered);
    // See Plan switches the store's current screen to the dashboard.
    connect(seePlan_, &QPushButton::clicked, this, [this] { context_.bridge.store().screen.set(Screen::dashboard); });
    row->addWidget(seePlan_, 0, Qt::AlignTop);
    card->addLayout(row);
    return card;
}

Card* StorageHealthView::buildPlatformNote() {
    auto* card = new Card(14, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    noteIcon_ = new QLabel;
    noteIcon_->setFixedSize(noteSymbolSize, noteSymbolSize);
    row->addWidget(noteIcon_, 0, Qt::AlignTop);
    row->addWidget(wrapping(new ToneLabel(
                       localizedText("Apple silicon does not expose the NVMe SMART log (power-on hours, total bytes "
                                     "written, wear levelling) to userspace, so Spanwell reports what the kernel does "
                                     "publish: the model, capacity, controller SMART verdict and the byte counters "
                                     "accumulated since boot."),
                       TextStyle::caption, Tone::secondary)),
                   1);
    card->addLayout(row);
    return card;
}

void StorageHealthView::refresh() {
    const StorageHealth health = currentHealth(context_.bridge);
    device_->setText(captionText(fromUtf8(health.deviceCaption)));
    percent_->setText(fromUtf8(health.freePercentText));
    // usedFraction can exceed 1 on damaged figures, so the gauge is capped here.
    gauge_->setValue(std::min(health.usedFraction, 1.0));
    used_->setText(fromUtf8(health.usedText));
    free_->setText(fromUtf8(health.freeText));
    narrative_->setText(fromUtf8(health.narrative));
    // Stops at the shorter of the two lists, so a different fact count never indexes past either
    // one.
    for (size_t i = 0; i < factWidgets_.size() && i < health.facts.size(); ++i) {
        const HealthFact& fact = health.facts[i];
        factWidgets_[i].label->setText(captionText(fromUtf8(fact.label)));
        factWidgets_[i].value->setValue(fromUtf8(fact.value));
        factWidgets_[i].note->setText(fromUtf8(fact.note));
    }
    // The banner is shown only while space is low; its text is empty otherwise.
    banner_->setVisible(health.lowSpace);
    bannerText_->setText(fromUtf8(health.bannerText));
}

QWidget* StorageHealthView::summaryCard() const { return summary_; }
QString StorageHealthView::narrative() const { return narrative_->text(); }
QString StorageHealthView::freePercentText() const { return percent_->text(); }

std::vector<StorageHealthView::FactTexts> StorageHealthView::factTexts() const {
    std::vector<FactTexts> texts;
    for (const Fact& fact : factWidgets_) texts.push_back({fact.label->text(), fact.value->value(), fact.note->text()});
    return texts;
}

void StorageHealthView::arrange(int width) {
    const bool sideBySide = width >= sideBySideHealthWidth;
    // Within one mode, stacked facts still follow the width: at 400 px they take 400, and at 700
    // px they take 548.
    if (arranged_ && sideBySide == sideBySide_) {
        if (!sideBySide) facts_->setFixedWidth(std::min(stackedFactsWidth, width));
        return;
    }
    arranged_ = true;
    sideBySide_ = sideBySide;
    // Side by side, the summary takes the width up to its largest and the
    // rest stays empty at the trailing end; stacked, each stands at the
    // leading edge at its own largest width.
    topLayout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked, the summary loses its stretch and keeps its own width, capped by summaryMaxWidth.
    topLayout_->setStretchFactor(summary_, sideBySide ? 1 : 0);
    facts_->setFixedWidth(sideBySide ? factsWidth : std::min(stackedFactsWidth, width));
}

bool StorageHealthView::eventFilter(QObject* watched, QEvent* event) {
    // The event is passed on to the base filter afterwards, so the resize itself still goes
    // through.
    if (watched == top_ && event->type() == QEvent::Resize) arrange(top_->width());
    return QWidget::eventFilter(watched, event);
}

void StorageHealthView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbols();
}

void StorageHealthView::paintSymbols() {
    const ColorScheme scheme = schemeOf(*this);
    // The device pixel ratio is passed so the symbols are rendered at the screen's density.
    const qreal ratio = devicePixelRatioF();
    bannerIcon_->setPixmap(
        tintedSymbol("exclamationmark.triangle.fill", bannerSymbolSize, namedColor(NamedColor::orange, scheme), ratio));
    // This tone comes from the palette, which is why changeEvent calls paintSymbols again on
    // PaletteChange.
    noteIcon_->setPixmap(tintedSymbol("info.circle", noteSymbolSize, toneColor(Tone::secondary, palette()), ratio));
}

}  // namespace spanwell
