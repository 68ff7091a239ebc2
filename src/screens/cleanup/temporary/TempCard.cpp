/*
 * Builds and draws one card of the temporary files grid: a tick box, the item's name and place, a
 * meter bar with the cost beside it, and the size on the right, all in one padded row. The card
 * never flips its own tick. A click on the tick box and a left click released over the card both
 * emit toggleRequested, and the owner answers with setTicked, which repaints the card with the
 * accent wash or the plain fill. The meter bar is rebuilt when a palette change brings a different
 * colour scheme, and a right click opens a menu of reveal actions.
 */
#include "screens/cleanup/temporary/TempCard.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/components/CardChrome.h"
#include "app/components/lists/CheckMark.h"
#include "app/components/MeterBar.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "model/NamedColor.h"
#include "screens/cleanup/temporary/TemporaryFilesLook.h"

namespace spanwell {

namespace {
constexpr qreal cornerRadius = 14;
}  // namespace

// barScheme_ is declared before bar_, so it already holds light when the bar is built here; the
// applyScheme call at the end rebuilds the bar if the window's scheme differs.
TempCard::TempCard(const TempItem& item, double fraction, double sizeScale, QWidget* parent)
    : QWidget(parent),
      item_(item),
      fraction_(fraction),
      tick_(new TickBox),
      name_(new ToneLabel(localizedText(item.name), TextStyle::body)),
      place_(new ToneLabel(fromUtf8(tempPlaceText(item)), TextStyle::caption, Tone::tertiary)),
      meterRow_(new QHBoxLayout),
      bar_(new MeterBar(fraction, namedColor(NamedColor::accent, barScheme_), 4)),
      cost_(new ToneLabel(localizedText(item.cost), TextStyle::caption2, Tone::tertiary)),
      size_(new ToneLabel(fromUtf8(scaledByteText(item.bytes, sizeScale)), TextStyle::callout)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(name_->text());
    tick_->setAccessibleName(name_->text());
    connect(tick_, &QAbstractButton::clicked, this, &TempCard::toggleRequested);

    for (ToneLabel* label : {name_, place_, cost_, size_}) label->setTextFormat(Qt::PlainText);
    name_->setElideMode(Qt::ElideRight);
    place_->setElideMode(Qt::ElideMiddle);
    // The Ignored horizontal policy lets the name and place shrink below their text width and
    // elide, instead of widening the card; the cost and size keep their natural width.
    for (ToneLabel* label : {name_, place_}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont costFont = cost_->font();
    costFont.setWeight(QFont::Medium);
    cost_->setFont(costFont);
    cost_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    QFont sizeFont = size_->font();
    sizeFont.setWeight(QFont::DemiBold);
    size_->setFont(sizeFont);
    size_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    meterRow_->setContentsMargins(0, 5, 0, 0);
    meterRow_->setSpacing(7);
    meterRow_->addWidget(bar_, 1, Qt::AlignVCenter);
    meterRow_->addWidget(cost_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(name_);
    texts->addWidget(place_);
    texts->addLayout(meterRow_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(tick_, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(size_, 0, Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyScheme();
}

// The cost tint is set again on every call, but only for a "Safe" cost. The bar's colour is fixed
// when it is built, so the bar is swapped for a new one only when the scheme has changed since
// then.
void TempCard::applyScheme() {
    const ColorScheme scheme = schemeOf(*this);
    if (isSafeCost(item_)) cost_->setTint(namedColor(NamedColor::green, scheme));
    if (scheme == barScheme_) return;
    auto* bar = new MeterBar(fraction_, namedColor(NamedColor::accent, scheme), 4);
    delete meterRow_->replaceWidget(bar_, bar);  // the old item is ours to free
    // replaceWidget leaves the old bar widget alive, so it is freed here after its layout item.
    delete bar_;
    bar_ = bar;
    barScheme_ = scheme;
}

void TempCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyScheme();
}

// The stored flag is what paintEvent reads, so update schedules the repaint in the new look.
void TempCard::setTicked(bool ticked) {
    ticked_ = ticked;
    tick_->setOn(ticked);
    update();
}

QMenu* TempCard::makeMenu(QWidget* parent) {
    if (item_.urls.empty()) return nullptr;
    auto* menu = new QMenu(parent);
    for (const FileURL& url : item_.urls) {
        // The path is copied out so that each action's lambda keeps its own value after the loop
        // moves on.
        const std::string path = url.path;
        QAction* action = menu->addAction(escapeMnemonic(localizedText("Reveal %@", {displayText(url.lastPathComponent())})));
        connect(action, &QAction::triggered, this, [this, path] { emit revealRequested(path); });
    }
    return menu;
}

void TempCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    // Ticked: a wash of the accent colour over the window, with an accent border.
    QColor fill = colors.card;
    QColor stroke = colors.separator;
    qreal lineWidth = 0.5;
    if (ticked_) {
        fill = colors.accent;
        fill.setAlphaF(0.1);
        stroke = colors.accent;
        stroke.setAlphaF(0.45);
        lineWidth = 1;
    }
    painter.fillPath(cardPath(rect(), cornerRadius), fill);
    painter.setPen(QPen(stroke, lineWidth));
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = strokeRect(rect(), lineWidth);
    // The outline is drawn on an inner rectangle with the corner radius cut by half the line
    // width: 13.75 for the plain 0.5 line and 13.5 for the ticked 1 line. This keeps the border
    // following the fill's corners.
    painter.drawPath(cardPath(inner, cornerRadius - lineWidth / 2));
}

void TempCard::mousePressEvent(QMouseEvent* event) {
    // Accepting the left press makes the card take the mouse, so the matching release arrives here
    // even if the pointer has moved away.
    if (event->button() == Qt::LeftButton) event->accept();
    else QWidget::mousePressEvent(event);
}

void TempCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the card cancels the click: the toggle is asked for only when the pointer
    // is still over the card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit toggleRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TempCard::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeMenu(this);
    if (!menu) return;
    // The menu pops up without blocking and deletes itself when it closes, so nothing here has to
    // free it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace spanwell
