/*
 * Lays out the large files screen as a selection bar with an age picker, a sortable table and a
 * footnote. The table reads LargeFilesTableModel through StableSortProxy. View rows differ from
 * model rows, so reveal paths map through the proxy first. Store changes reload the model, recount
 * the ticks and update the no-matches overlay. Changes to the tick selection alone only redraw the
 * ticks and the bar.
 */
#include "screens/cleanup/large/LargeFilesView.h"

#include <QHeaderView>
#include <algorithm>
#include <QMenu>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/NoMatches.h"
#include "app/components/SegmentedControl.h"
#include "app/desktop/DesktopServices.h"
#include "app/desktop/FileRevealer.h"
#include "model/AgeFilter.h"
#include "screens/cleanup/large/FootnoteBar.h"
#include "screens/cleanup/large/LargeFilesLook.h"
#include "screens/cleanup/large/LargeFilesTableModel.h"
#include "app/components/lists/ListCellDelegate.h"
#include "app/components/lists/ListTableView.h"
#include "app/components/lists/SelectionBarLook.h"
#include "app/components/lists/SelectionBar.h"
#include "app/components/lists/StableSortProxy.h"

namespace spanwell {

namespace {

SegmentedControl* makeAgePicker() {
    QStringList labels;
    // The picker's segment i is allCases<AgeFilter>()[i]. The activated handler maps back the same
    // way, and refresh uses the enum's integer value as the index, so the two orders have to
    // agree.
    for (AgeFilter filter : allCases<AgeFilter>()) labels << localizedText(rawValue(filter));
    auto* picker = new SegmentedControl(labels);
    picker->setFixedWidth(320);
    picker->setAccessibleName(localizedText("Untouched for"));
    return picker;
}

}  // namespace

LargeFilesView::LargeFilesView(const ViewContext& context, std::function<Date()> now, QWidget* parent)
    : QWidget(parent),
      context_(context),
      agePicker_(makeAgePicker()),
      selectionBar_(new SelectionBar(agePicker_, [this] { context_.bridge.store().prepareCleanup(); })),
      model_(new LargeFilesTableModel(context.bridge.store(), std::move(now), this)),
      sorted_(new StableSortProxy(this)),
      table_(makeListTable()),
      footnote_(new FootnoteBar(fromUtf8(largeFilesFootnote()))),
      sortColumn_(LargeFilesTableModel::sizeColumn),
      sortOrder_(Qt::DescendingOrder) {
    connect(agePicker_, &SegmentedControl::activated, this, [this](int index) {
        context_.bridge.store().ageFilter.set(allCases<AgeFilter>()[static_cast<size_t>(index)]);
    });

    sorted_->setSourceModel(model_);
    table_->setModel(sorted_);
    table_->setItemDelegate(new ListCellDelegate(table_));
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(LargeFilesTableModel::fileColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(22);
    table_->setColumnWidth(LargeFilesTableModel::tickColumn, 30);
    table_->setColumnWidth(LargeFilesTableModel::sizeColumn, 96);
    table_->setColumnWidth(LargeFilesTableModel::lastOpenedColumn, 96);
    table_->setColumnWidth(LargeFilesTableModel::kindColumn, 100);
    table_->verticalHeader()->setDefaultSectionSize(42);
    // Largest first each time the screen is made.
    table_->sortByColumn(sortColumn_, sortOrder_);
    table_->setSortingEnabled(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column, Qt::SortOrder order) {
        if (column != LargeFilesTableModel::tickColumn) {
            sortColumn_ = column;
            sortOrder_ = order;
            return;
        }
        // The check boxes are not a sort key: the sort goes back to what it was.
        const QSignalBlocker blocker(header);
        header->setSortIndicator(sortColumn_, sortOrder_);
        sorted_->sort(sortColumn_, sortOrder_);
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on a check box only toggles it and never reveals the file.
        if (index.column() != LargeFilesTableModel::tickColumn) revealRow(index.row());
    });
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, &LargeFilesView::showContextMenu);
    // The fixed columns add up to 322 pixels. With 220 kept for the stretching file column, the
    // minimum is 542.
    table_->setMinimumWidth(30 + 220 + 96 + 96 + 100);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(selectionBar_);
    column->addWidget(table_, 1);
    column->addWidget(footnote_);

    StoreBridge& bridge = context_.bridge;
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::ageFilterChanged, &StoreBridge::searchTextChanged})
        connect(&bridge, signal, this, &LargeFilesView::refresh);
    connect(&bridge, &StoreBridge::selectedLargeFilesChanged, this, &LargeFilesView::refreshTicks);
    refresh();
}

void LargeFilesView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    {
        const QSignalBlocker blocker(agePicker_);
        // The signal blocker keeps the picker quiet, so showing the store's filter sends nothing
        // back to the store.
        agePicker_->setCurrentIndex(static_cast<int>(store.ageFilter.get()));
    }
    // Order matters: the model reloads first, then the ticks and the bar are recounted, and
    // refreshEmptyState reads the proxy's new row count last.
    model_->reload();
    refreshTicks();
    refreshEmptyState();
}

void LargeFilesView::refreshTicks() {
    const OstrelStore& store = context_.bridge.store();
    const size_t count = store.selectedLargeFiles->size();
    selectionBar_->setState(fromUtf8(selectionSummary(count, store.selectedLargeFilesBytes())),
                            localizedText("Move to Trash"), selectionActionEnabled(count));
    model_->ticksChanged();
}

void LargeFilesView::refreshEmptyState() {
    const bool empty = sorted_->rowCount() == 0;
    const bool searching = context_.bridge.store().isSearching();
    // The overlay is rebuilt when rows come back, or when the search state differs from the one it
    // was made with. That state is kept in its "searching" property. For example, it goes from the
    // empty-list wording to the no-search-results wording as soon as search text is typed.
    if (noMatches_ && (!empty || noMatches_->property("searching").toBool() != searching)) {
        delete noMatches_;
        noMatches_ = nullptr;
    }
    if (empty && !noMatches_) {
        noMatches_ = new NoMatches(searching, this);
        noMatches_->setProperty("searching", searching);
        noMatches_->setAutoFillBackground(false);  // over the table's rows, not a box of its own
        noMatches_->show();
        placeNoMatches();
    }
}

void LargeFilesView::placeNoMatches() {
    if (!noMatches_) return;
    // Centred over the whole screen, bars included.
    // Wide enough for its description on one line where the screen allows.
    const int width = std::min(this->width(), std::max(noMatches_->sizeHint().width(), 420));
    // The height follows the chosen width when the overlay supports height-for-width, and is also
    // capped by the view.
    const int height = std::min(this->height(), noMatches_->hasHeightForWidth() ? noMatches_->heightForWidth(width)
                                                                                : noMatches_->sizeHint().height());
    const QSize size(width, height);
    noMatches_->setGeometry(QRect(QPoint((this->width() - width) / 2, (this->height() - height) / 2), size));
    // raise keeps the overlay above the table and bars, which were added to the layout before it.
    noMatches_->raise();
}

void LargeFilesView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Re-centres the overlay, which is positioned by hand and not by the layout.
    placeNoMatches();
}

void LargeFilesView::revealRow(int sortedRow) const {
    // The view's row is mapped through the proxy to the model's row. An index that fails to map
    // reveals nothing.
    const QModelIndex source = sorted_->mapToSource(sorted_->index(sortedRow, 0));
    if (!source.isValid()) return;
    context_.desktop.revealer->reveal(model_->file(source.row()).url.path);
}

QMenu* LargeFilesView::makeRowMenu(int sortedRow, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* reveal = menu->addAction(controlText("Reveal in Finder"));
    // Outside the rows there is nothing to reveal.
    reveal->setEnabled(sortedRow >= 0);
    connect(reveal, &QAction::triggered, this, [this, sortedRow] { revealRow(sortedRow); });
    return menu;
}

void LargeFilesView::showContextMenu(const QPoint& position) {
    QMenu* menu = makeRowMenu(table_->indexAt(position).row(), this);
    // Each popup makes a new menu, and WA_DeleteOnClose frees it once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(table_->viewport()->mapToGlobal(position));
}

}  // namespace spanwell
