/*
 * Lays out the temporary files screen inside a scroll area: a header card, a grid of TempCards,
 * and a fixed-height frame that holds the empty state. A change of scan or search rebuilds every
 * card through refresh. A change of the ticked set only runs refreshTicks, which rewrites the
 * header figures and each existing card's tick. A click on a card becomes a new tick set written
 * back to the store, so a card only ever shows the store's tick.
 */
#include "screens/cleanup/temporary/TemporaryFilesView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/Card.h"
#include "app/components/MetricValue.h"
#include "app/components/NoMatches.h"
#include "app/components/ScreenScroll.h"
#include "app/components/ToneLabel.h"
#include "app/desktop/DesktopServices.h"
#include "app/desktop/FileRevealer.h"
#include "app/components/AdaptiveGrid.h"
#include "screens/cleanup/temporary/TempCard.h"
#include "screens/cleanup/temporary/TemporaryFilesLook.h"
#include "app/components/lists/TickSet.h"

namespace spanwell {

namespace {
constexpr int cardMinimumWidth = 340;
constexpr int gridSpacing = 12;
constexpr int emptyHeight = 240;
}  // namespace

TemporaryFilesView::TemporaryFilesView(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      scroll_(new ScreenScroll),
      grid_(new QWidget),
      gridLayout_(new AdaptiveGridLayout(cardMinimumWidth, std::nullopt, gridSpacing, gridSpacing, grid_)),
      emptyFrame_(new QWidget) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scroll_);
    scroll_->addSection(buildHeader());
    scroll_->addSection(grid_);
    emptyFrame_->setFixedHeight(emptyHeight);
    // The layout installs itself on emptyFrame_ and is reached later through layout(), where
    // refresh adds the empty state.
    new QVBoxLayout(emptyFrame_);
    emptyFrame_->layout()->setContentsMargins(0, 0, 0, 0);
    scroll_->addSection(emptyFrame_);

    StoreBridge& bridge = context_.bridge;
    // Both signals can change which items exist or are shown, so they rebuild the cards; a
    // selection change below only needs the ticks redone.
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::searchTextChanged})
        connect(&bridge, signal, this, &TemporaryFilesView::refresh);
    connect(&bridge, &StoreBridge::selectedTempItemsChanged, this, &TemporaryFilesView::refreshTicks);
    refresh();
}

QWidget* TemporaryFilesView::buildHeader() {
    auto* card = new Card(18, 10);
    auto* title = new ToneLabel(localizedText("Caches, build artefacts and logs"), TextStyle::headline);
    auto* note = new ToneLabel(localizedText("Measured on disk right now. Everything here is regenerated on demand "
                                             "\u2014 clearing a build cache costs time, not data."),
                               TextStyle::caption, Tone::tertiary);
    note->setWordWrap(true);
    selected_ = new MetricValue(QString(), QString(), 21);
    total_ = new ToneLabel(QString(), TextStyle::caption, Tone::tertiary);
    clean_ = new ActionButton(controlText("Clean Selected"), ActionButton::Look::prominent);
    // Cleaning itself is left to the store's prepareCleanup; refreshTicks enables this button only
    // while something is ticked.
    connect(clean_, &QPushButton::clicked, this, [this] { context_.bridge.store().prepareCleanup(); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(note);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(0);
    figures->addWidget(selected_, 0, Qt::AlignRight);
    figures->addWidget(total_, 0, Qt::AlignRight);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    row->addLayout(figures);
    row->addWidget(clean_, 0, Qt::AlignVCenter);
    card->addLayout(row);
    return card;
}

void TemporaryFilesView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    // Deleting a widget also takes it out of its layout, so the grid is empty before the new cards
    // go in.
    for (TempCard* card : cards_) delete card;
    cards_.clear();
    delete noMatches_;
    noMatches_ = nullptr;

    const std::vector<TempItem> items = store.filteredTempItems();
    const std::vector<TempItem>& all = store.scan->temporaryItems;
    const double scale = store.sizeScale();
    for (const TempItem& item : items) {
        auto* card = new TempCard(item, tempBarFraction(item, all), scale);
        // The name is copied into the lambda and serves as the tick key; the toggled set replaces
        // the store's selection as a whole.
        const std::string name = item.name;
        connect(card, &TempCard::toggleRequested, this, [this, name] {
            OstrelStore& store = context_.bridge.store();
            store.selectedTempItems.set(toggledTick(store.selectedTempItems.get(), name));
        });
        connect(card, &TempCard::revealRequested, this,
                [this](const std::string& path) { context_.desktop.revealer->reveal(path); });
        gridLayout_->addWidget(card);
        cards_.push_back(card);
    }
    grid_->setVisible(!items.empty());
    if (items.empty()) {
        // NoMatches is told whether a search is active, and it is made again on each refresh that
        // finds no items.
        noMatches_ = new NoMatches(store.isSearching());
        emptyFrame_->layout()->addWidget(noMatches_);
    }
    emptyFrame_->setVisible(items.empty());
    // Ending with refreshTicks makes the fresh cards and the header figures match the current
    // selection.
    refreshTicks();
}

void TemporaryFilesView::refreshTicks() {
    const OstrelStore& store = context_.bridge.store();
    const double scale = store.sizeScale();
    // Both figures go through the store's sizeScale, as each card's size does.
    selected_->setValue(fromUtf8(scaledByteText(store.selectedTempItemsBytes(), scale)));
    total_->setText(localizedText("selected of %@", {scaledByteText(store.tempItemsBytes(), scale)}));
    const auto& ticks = store.selectedTempItems.get();
    clean_->setEnabled(!ticks.empty());
    // A card is ticked when its item's name is in the set, so names are the keys of the selection.
    for (TempCard* card : cards_) card->setTicked(ticks.contains(card->item().name));
}

}  // namespace spanwell
