/*
 * Shows the login items as a fixed-height scrolling list, one row per item with a tinted symbol,
 * its label and kind, and a switch. The constructor lays out the pane and ties refresh to each
 * scan change. refresh reads the store's sorted items, sets the heading every time, and rebuilds
 * the rows only when the list differs from the one last built. makeRow builds one row from
 * items_[index] and appends its switch, so switches_[i] always belongs to items_[i]. toggle asks
 * the store to flip an item, then sets that switch to the state the store reports.
 */
#include "screens/cleanup/apps/LoginItemsPane.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/cleanup/apps/AppsLook.h"
#include "app/components/lists/BarMaterial.h"
#include "app/components/lists/ToggleSwitch.h"

namespace spanwell {

namespace {
// Fixed height of the scroll area, in pixels, however many items there are.
constexpr int listHeight = 150;
constexpr int symbolSize = 16;
}  // namespace

LoginItemsPane::LoginItemsPane(const ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), heading_(new ToneLabel(QString(), TextStyle::headline)) {
    auto* note = new ToneLabel(localizedText("Read from LaunchAgents and LaunchDaemons. User agents can be toggled "
                                             "here; system ones need administrator rights."),
                               TextStyle::caption, Tone::tertiary);
    note->setWordWrap(true);

    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 8, 0);
    rowsLayout_->setSpacing(0);
    // The stretch always stays the layout's last item: rows are inserted before it so they pack at
    // the top, and refresh's clearing loop stops once only the stretch is left.
    rowsLayout_->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(rows_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFixedHeight(listHeight);
    scroll->viewport()->setAutoFillBackground(false);
    rows_->setAutoFillBackground(false);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(heading_);
    titles->addWidget(note);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addLayout(titles);
    column->addWidget(scroll);

    // Every scan change reruns refresh; the call below fills the pane before it is first shown.
    connect(&context_.bridge, &StoreBridge::scanChanged, this, &LoginItemsPane::refresh);
    refresh();
}

void LoginItemsPane::refresh() {
    std::vector<LoginItem> items = context_.bridge.store().sortedLoginItems();
    // Set before the early return, so the heading follows every call even when the rows are kept.
    heading_->setText(fromUtf8(loginItemsHeading(items.size())));
    // Equal lists keep the existing rows and switches. shown_ is false before the first build, so
    // an empty first list still passes here and builds zero rows.
    if (shown_ && items == items_) return;
    shown_ = true;
    items_ = std::move(items);
    // The rows go after this turn: a switch's own click may have led here.
    while (rowsLayout_->count() > 1) {
        // Always takes the front item, so the loop removes every row and leaves only the trailing
        // stretch.
        QLayoutItem* item = rowsLayout_->takeAt(0);
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        // Frees only the layout's wrapper; the row widget itself goes through deleteLater above.
        delete item;
    }
    // Refilled by makeRow in items_ order; toggle relies on that match.
    switches_.clear();
    // Inserting at i puts row i after the earlier rows and before the stretch.
    for (size_t i = 0; i < items_.size(); ++i) rowsLayout_->insertWidget(static_cast<int>(i), makeRow(i));
}

QWidget* LoginItemsPane::makeRow(size_t index) {
    // loginItemRow gives the symbol, texts, tint, on state, whether the switch works and the
    // tooltip, from the item and a store flag.
    const LoginItemRow content = loginItemRow(items_[index], context_.bridge.store().systemLoginItemsSwitchForUser());
    auto* row = new QWidget;
    auto* symbol = new QLabel;
    const QColor tint = content.tint == NamedColor::secondary ? toneColor(Tone::secondary, palette())
                                                             : namedColor(content.tint, schemeOf(*this));
    symbol->setPixmap(tintedSymbol(content.symbol, symbolSize, tint, devicePixelRatioF()));
    symbol->setFixedSize(symbolSize, symbolSize);

    auto* label = new ToneLabel(fromUtf8(displayText(content.label)), TextStyle::callout);
    label->setElideMode(Qt::ElideRight);
    // An ignored horizontal policy lets the label shrink below its text width, so long names elide
    // instead of widening the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* kind = new ToneLabel(fromUtf8(content.kind), TextStyle::caption2, Tone::tertiary);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(label);
    texts->addWidget(kind);

    auto* onOff = new ToggleSwitch;
    onOff->setChecked(content.isOn);
    onOff->setEnabled(content.canSwitch);
    onOff->setToolTip(fromUtf8(content.tooltip));
    onOff->setAccessibleName(fromUtf8(displayText(content.label)));
    // Captures the row's index rather than the item; toggle checks it against items_ before use.
    connect(onOff, &QAbstractButton::clicked, this, [this, index] { toggle(index); });
    switches_.push_back(onOff);

    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(10);
    line->addWidget(symbol, 0, Qt::AlignVCenter);
    line->addLayout(texts, 1);
    line->addSpacing(8);
    line->addWidget(onOff, 0, Qt::AlignVCenter);
    return row;
}

void LoginItemsPane::toggle(size_t index) {
    if (index >= items_.size()) return;
    // A copy, because the store call below may lead to refresh, which replaces items_.
    const LoginItem item = items_[index];
    OstrelStore& store = context_.bridge.store();
    store.toggleLoginItem(item, !item.isEnabled);
    // The switch shows what the system now reports: unchanged when the toggle failed.
    const std::vector<LoginItem> now = store.sortedLoginItems();
    // Matched by label, since the fresh list may order items differently; when no match is found,
    // the switch keeps the old state.
    auto same = std::find_if(now.begin(), now.end(), [&](const LoginItem& i) { return i.label == item.label; });
    // Silences the switch while its state is set from the store.
    const QSignalBlocker quiet(switches_[index]);
    switches_[index]->setChecked(same != now.end() ? same->isEnabled : item.isEnabled);
}

void LoginItemsPane::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbols are tinted for one scheme: another scheme draws them anew.
    if (event->type() == QEvent::PaletteChange && shown_) {
        // Clearing shown_ defeats refresh's equality check, so rows rebuild with symbols tinted
        // for the new palette; this happens only after a first build.
        shown_ = false;
        refresh();
    }
}

void LoginItemsPane::paintEvent(QPaintEvent*) {
    // The bar's material, a hairline above it towards the table.
    paintBarMaterial(*this, Qt::TopEdge);
}

}  // namespace spanwell
