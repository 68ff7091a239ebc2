/*
 * Builds the suggested-plan card: a header with the selected total, one PlanRow per plan item with
 * a divider under each (or an empty-state text), and a footer whose button asks the store to
 * prepare the cleanup. Each row reads its item's id in the store's selectedPlanItems and flips it
 * there. The card listens to the bridge: when the plan or the scan changes it rebuilds every row,
 * and when the selection changes it only re-ticks the rows and updates the total and the button.
 * Because rows are rebuilt rather than updated, pointers taken from rows() go stale after any
 * plan, scan or palette change.
 */
#include "screens/overview/SuggestedPlanCard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/ShownSizes.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/CardHeader.h"
#include "app/components/lists/CheckMark.h"
#include "app/components/MetricValue.h"
#include "app/components/Pill.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/overview/DashboardLook.h"

namespace spanwell {

namespace {

// Wraps `content` in a plain box with `horizontal` margins on both sides and the given `top` and
// `bottom`, so the flush card can add it without padding of its own.
QWidget* padded(QWidget* content, int horizontal, int top, int bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(horizontal, top, horizontal, bottom);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

}  // namespace

PlanRow::PlanRow(StoreBridge& bridge, PlanItem item, ColorScheme scheme, QWidget* parent)
    : QWidget(parent), bridge_(bridge), item_(std::move(item)), check_(new TickBox) {
    // The pill's text and tint come from the item's risk, and the tint is fixed here for `scheme`,
    // so a new palette needs a new row.
    const RiskPill risk = riskPill(item_.risk);
    pill_ = new Pill(fromUtf8(risk.text), namedColor(risk.tint, scheme));
    auto* name = new ToneLabel(fromUtf8(displayText(item_.name)), TextStyle::body);
    name->setElideMode(Qt::ElideRight);
    auto* detail = new ToneLabel(fromUtf8(displayText(item_.detail)), TextStyle::caption, Tone::tertiary);
    detail->setElideMode(Qt::ElideRight);
    // The size text is formatted once, with the store's size scale at this moment; a new scale
    // only shows after the card rebuilds the row.
    size_ = new ToneLabel(fromUtf8(planRowSize(item_, bridge_.store().sizeScale())), TextStyle::body);
    size_->setFont(textFont(TextStyle::body, QFont::DemiBold));
    // A fixed width keeps the sizes in one right-aligned column across rows, whatever the length
    // of their text.
    size_->setFixedWidth(88);
    size_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The tick has no visible text, so it takes the item's name for accessibility.
    check_->setAccessibleName(fromUtf8(displayText(item_.name)));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(name);
    texts->addWidget(detail);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(12);
    row->addWidget(check_, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addWidget(pill_, 0, Qt::AlignVCenter);
    row->addWidget(size_, 0, Qt::AlignVCenter);

    // The box shows the store's set; a click asks for a flip, whatever state the box hands over.
    connect(check_, &QAbstractButton::clicked, this, &PlanRow::toggle);
    // Sets the tick from the store before the row is first shown.
    refresh();
}

void PlanRow::refresh() {
    // The tick keeps no state of its own: it only mirrors whether the item's id is in the store's
    // selection.
    check_->setOn(bridge_.store().selectedPlanItems->contains(item_.id));
}

void PlanRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release that ends inside the row counts, so dragging off the row before
    // letting go cancels the flip.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) toggle();
    QWidget::mouseReleaseEvent(event);
}

void PlanRow::toggle() {
    // erase() returns 0 only when the id was absent, and only then is the id inserted: flipping
    // item a on the set {a} gives {}, and flipping it again gives {a}.
    bridge_.store().selectedPlanItems.modify([this](std::unordered_set<UUID>& selected) {
        if (!selected.erase(item_.id)) selected.insert(item_.id);
    });
    // Re-reads the tick at once instead of waiting for the card's refresh on
    // selectedPlanItemsChanged.
    refresh();
}

SuggestedPlanCard::SuggestedPlanCard(StoreBridge& bridge, QWidget* parent) : FlushCard(parent), bridge_(bridge) {
    auto* accessory = new QWidget;
    auto* figure = new QVBoxLayout(accessory);
    figure->setContentsMargins(0, 0, 0, 0);
    figure->setSpacing(0);
    // Starts empty; refresh() fills in the formatted selected total.
    total_ = new MetricValue(QString(), QString(), 19);
    auto* selected = new ToneLabel(localizedText("selected"), TextStyle::caption, Tone::tertiary);
    figure->addWidget(total_, 0, Qt::AlignRight);
    figure->addWidget(selected, 0, Qt::AlignRight);
    auto* header = new CardHeader(localizedText("Suggested plan"),
                                  localizedText("Built from this scan. Nothing runs until you approve it."), accessory);
    addWidget(padded(header, 18, 15, 13));
    addDivider();

    auto* list = new QWidget;
    list_ = new QVBoxLayout(list);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    addWidget(list);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(18, 13, 18, 13);
    footerRow->setSpacing(12);
    auto* note = new ToneLabel(localizedText("Items marked Review are listed individually before anything is removed."),
                               TextStyle::caption, Tone::tertiary);
    note->setWordWrap(true);
    approve_ = new ActionButton(controlText("Approve and Clean"), ActionButton::Look::prominent);
    footerRow->addWidget(note, 1);
    footerRow->addWidget(approve_, 0, Qt::AlignVCenter);
    addWidget(footer);
    // The button only asks the store to prepare the cleanup; what happens next is up to the store.
    connect(approve_, &QPushButton::clicked, this, [this] { bridge_.store().prepareCleanup(); });

    connect(&bridge_, &StoreBridge::planChanged, this, &SuggestedPlanCard::rebuildRows);
    connect(&bridge_, &StoreBridge::scanChanged, this, &SuggestedPlanCard::rebuildRows);  // the size scale
    connect(&bridge_, &StoreBridge::selectedPlanItemsChanged, this, &SuggestedPlanCard::refresh);
    // Builds the first rows; rebuildRows() ends with refresh(), which sets the total and the
    // button's state.
    rebuildRows();
}

void SuggestedPlanCard::rebuildRows() {
    // Takes out every item of the list (rows, dividers and the empty text alike) and deletes both
    // the widget and its layout item.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    // The empty text was deleted along with the rest, so the pointer is cleared to keep
    // emptyText() null while the plan has items.
    empty_ = nullptr;
    const std::vector<PlanItem>& plan = bridge_.store().plan.get();
    for (const PlanItem& item : plan) {
        auto* row = new PlanRow(bridge_, item, schemeOf(*this));
        rows_.push_back(row);
        list_->addWidget(row);
        // A divider follows each row, the last one included.
        list_->addWidget(new Divider);
    }
    if (plan.empty()) {
        empty_ = new ToneLabel(
            localizedText("Nothing worth reclaiming was found. Run Find Duplicates for a deeper pass."),
            TextStyle::callout, Tone::secondary);
        empty_->setWordWrap(true);
        empty_->setContentsMargins(18, 18, 18, 18);
        list_->addWidget(empty_);
    }
    refresh();
}

void SuggestedPlanCard::refresh() {
    const OstrelStore& store = bridge_.store();
    // The total is the store's selected bytes with the size scale applied, then formatted. Its
    // green is looked up on every refresh, so it follows the current scheme.
    total_->setValue(fromUtf8(formatBytes(scaledBytes(store.selectedPlanBytes(), store.sizeScale()))));
    total_->setTint(namedColor(NamedColor::green, schemeOf(*this)));
    for (PlanRow* row : rows_) row->refresh();
    // The button is enabled exactly when canApprovePlan accepts the store's selected plan.
    approve_->setEnabled(canApprovePlan(store.selectedPlan()));
}

void SuggestedPlanCard::changeEvent(QEvent* event) {
    FlushCard::changeEvent(event);
    // The pills take their tint when made: the rows are made again in the new palette.
    if (event->type() == QEvent::PaletteChange) rebuildRows();
}

}  // namespace spanwell
