/*
 * Shows four stat tiles in a grid that reflows as the row's width changes. StatTileRow creates the
 * tiles once, refreshes all four from statTiles on every scan, plan or sample signal, and places
 * them in as many columns as adaptiveColumns allows, capped at four. Each StatTile ignores content
 * equal to what it already shows, replaces its value widget only when the unit changes, and
 * re-tints its dot and meter on palette changes.
 */
#include "screens/overview/StatTileRow.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/ColorDot.h"
#include "app/style/Appearance.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/CaptionLabel.h"
#include "app/components/CardChrome.h"
#include "app/components/MeterBar.h"
#include "app/components/MetricValue.h"
#include "app/components/ToneLabel.h"
#include "screens/overview/CategoryBar.h"

namespace spanwell {

namespace {

constexpr int tileMinimumWidth = 220;
constexpr int tileSpacing = 12;

}  // namespace

StatTile::StatTile(QWidget* parent)
    : QWidget(parent),
      dot_(new ColorDot(7)),
      label_(new CaptionLabel(QString())),
      value_(new MetricValue(QString(), QString(), 24)),
      meter_(new MeterBar(0, QColor(), 5)),
      note_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)) {
    setMinimumHeight(104);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    note_->setWordWrap(true);

    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(dot_, 0, Qt::AlignVCenter);
    caption->addWidget(label_, 1, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(0);
    column->addLayout(caption);
    column->addSpacing(6);
    column->addWidget(value_);
    column->addSpacing(8);
    column->addWidget(meter_);
    column->addSpacing(8);
    column->addWidget(note_);
    column->addStretch(1);
}

void StatTile::setContent(const StatTileContent& content) {
    // Sample signals may arrive often; when nothing changed, no label is touched and nothing is
    // re-laid out.
    if (content == content_) return;
    content_ = content;
    label_->setText(captionText(fromUtf8(content.label)));
    // The value widget is replaced only when the unit changes; when only the value differs, it is
    // updated in place.
    if (value_->value() != fromUtf8(content.value) || value_->unit() != fromUtf8(content.unit)) {
        // The unit is fixed per tile; a new value is set in place.
        auto* layout = static_cast<QVBoxLayout*>(this->layout());
        if (value_->unit() != fromUtf8(content.unit)) {
            auto* replacement = new MetricValue(fromUtf8(content.value), fromUtf8(content.unit), 24);
            // replaceWidget hands back the old layout item, which the caller must free; the old
            // widget is deleted separately on the next line.
            delete layout->replaceWidget(value_, replacement);  // the old item is ours to free
            delete value_;
            value_ = replacement;
        } else {
            value_->setValue(fromUtf8(content.value));
        }
    }
    meter_->setValue(content.fraction);
    note_->setText(fromUtf8(content.note));
    setAccessibleName(fromUtf8(content.label));
    // Called on every change because the new content may bring a different tint.
    applyColors();
}

void StatTile::applyColors() {
    const QColor tint = namedColor(content_.tint, schemeOf(*this));
    dot_->setColor(tint);
    meter_->setTint(tint);
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const CardChromeStyle style = cardChromeStyle(schemeOf(*this));
    // Fill and border are painted here, under the tile's child widgets.
    paintCardFill(painter, rect(), style);
    paintCardBorder(painter, rect(), style);
}

void StatTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // namedColor depends on the colour scheme, so a palette change resolves the tint again for the
    // dot and the meter.
    if (event->type() == QEvent::PaletteChange) applyColors();
}

StatTileRow::StatTileRow(StoreBridge& bridge, QWidget* parent)
    : QWidget(parent), bridge_(bridge), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(tileSpacing);
    // Tiles start without a parent; placeTiles adds them to the grid, which gives them this row as
    // parent.
    for (StatTile*& tile : tiles_) tile = new StatTile;
    placeTiles();
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::planChanged, &StoreBridge::sampleChanged})
        connect(&bridge_, signal, this, &StatTileRow::refresh);
    refresh();
}

void StatTileRow::refresh() {
    const OstrelStore& store = bridge_.store();
    // Without a monitor the tiles show a zero sample instead of dereferencing a null monitor.
    const SystemSample sample = bridge_.monitor() ? bridge_.monitor()->sample().get() : SystemSample::zero();
    const auto contents = statTiles(store.scan->volume, sample, store.plan->size(), store.reclaimableBytes(),
                                    store.sizeScale(), Date::now());
    // contents is indexed by tile position, so statTiles must return at least four entries in tile
    // order.
    for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->setContent(contents[i]);
}

void StatTileRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeTiles();
}

void StatTileRow::placeTiles() {
    // Capping at the tile count keeps a wide row from leaving empty columns.
    const int columns = std::min<int>(tiles_.size(), adaptiveColumns(width(), tileMinimumWidth, tileSpacing));
    // columns_ starts at 0, so the first call always places the tiles; later resizes that keep the
    // same count leave the grid alone.
    if (columns == columns_) return;
    columns_ = columns;
    for (StatTile* tile : tiles_) grid_->removeWidget(tile);
    // Stretch is cleared on every old column first, so an empty column left over from a wider
    // layout does not keep taking space.
    for (int c = 0; c < grid_->columnCount(); ++c) grid_->setColumnStretch(c, 0);
    for (size_t i = 0; i < tiles_.size(); ++i)
        grid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    for (int c = 0; c < columns; ++c) grid_->setColumnStretch(c, 1);
}

}  // namespace spanwell
