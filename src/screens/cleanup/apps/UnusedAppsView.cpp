/*
 * Assembles the unused-apps screen: a selection bar on top, a sortable table of applications in
 * the middle, and the login-items pane below. An AppsTableModel reads the store and is shown
 * through a StableSortProxy. refresh runs on scan, search and selection changes. It updates the
 * heading, the bar's summary and the model, then adds or removes a NoMatches overlay on the
 * table's viewport depending on whether the proxy has rows. The chosen sort column and order are
 * kept in members so that a click on the tick column can be undone.
 */
#include "screens/cleanup/apps/UnusedAppsView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/NoMatches.h"
#include "app/components/ToneLabel.h"
#include "app/desktop/DesktopServices.h"
#include "screens/cleanup/apps/AppIcons.h"
#include "screens/cleanup/apps/AppRowDelegate.h"
#include "screens/cleanup/apps/AppsLook.h"
#include "screens/cleanup/apps/AppsTableModel.h"
#include "app/components/lists/ListTableView.h"
#include "screens/cleanup/apps/LoginItemsPane.h"
#include "app/components/lists/RevealMenu.h"
#include "app/components/lists/SelectionBar.h"
#include "app/components/lists/SelectionBarLook.h"
#include "app/components/lists/StableSortProxy.h"

namespace spanwell {

UnusedAppsView::UnusedAppsView(const ViewContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    // Every widget is built before refresh below, which reads heading_, bar_, apps_, sorted_ and
    // table_.
    bar_ = buildSelectionBar();
    buildTable();
    loginItems_ = new LoginItemsPane(context_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar_);
    // The table takes all spare height; the login-items pane keeps its fixed-height list.
    column->addWidget(table_, 1);
    column->addWidget(loginItems_);

    StoreBridge& bridge = context_.bridge;
    // Three store signals share one slot, each rerunning the whole refresh.
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::searchTextChanged, &StoreBridge::selectedAppsChanged})
        connect(&bridge, signal, this, &UnusedAppsView::refresh);
    refresh();
}

SelectionBar* UnusedAppsView::buildSelectionBar() {
    heading_ = new ToneLabel(QString(), TextStyle::callout);
    QFont semibold = heading_->font();
    semibold.setWeight(QFont::DemiBold);
    heading_->setFont(semibold);
    auto* note = new ToneLabel(localizedText("Sizes include containers, caches and preferences that survive a drag to "
                                             "the Trash."),
                               TextStyle::caption, Tone::tertiary);
    auto* leading = new QWidget;
    auto* lines = new QVBoxLayout(leading);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    lines->addWidget(heading_);
    lines->addWidget(note);
    // The bar's action callback calls the store's prepareCleanup.
    return new SelectionBar(leading, [this] { context_.bridge.store().prepareCleanup(); });
}

void UnusedAppsView::buildTable() {
    apps_ = new AppsTableModel(context_.bridge.store(), AppIcons::shared(), this);
    sorted_ = new StableSortProxy(this);
    sorted_->setSourceModel(apps_);

    table_ = makeListTable();
    table_->setModel(sorted_);
    table_->setItemDelegate(new AppRowDelegate(table_));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setAccessibleName(localizedText("Applications"));
    table_->verticalHeader()->setDefaultSectionSize(AppRowDelegate::rowHeight);

    QHeaderView* header = table_->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Only the name column stretches, taking what is left after the fixed columns: 30 + 112 + 96 +
    // 110 = 348 px.
    header->setSectionResizeMode(AppsTableModel::nameColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(22);
    header->resizeSection(AppsTableModel::tickColumn, 30);
    header->resizeSection(AppsTableModel::totalColumn, 112);
    header->resizeSection(AppsTableModel::lastOpenedColumn, 96);
    header->resizeSection(AppsTableModel::backgroundColumn, 110);

    // Largest first each time the screen is made; the tick column never sorts.
    sortColumn_ = AppsTableModel::totalColumn;
    sortOrder_ = Qt::DescendingOrder;
    header->setSortIndicator(sortColumn_, sortOrder_);
    sorted_->sort(sortColumn_, sortOrder_);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column, Qt::SortOrder order) {
        // The header still accepts clicks on the tick column; the indicator is put back to the
        // remembered column and order without resorting.
        if (column == AppsTableModel::tickColumn) {
            // Without the blocker, restoring the indicator would re-enter this handler.
            const QSignalBlocker quiet(header);
            header->setSortIndicator(sortColumn_, sortOrder_);
            return;
        }
        // Remembered so the next tick-column click has a sort to restore.
        sortColumn_ = column;
        sortOrder_ = order;
        sorted_->sort(column, order);
    });

    connect(table_, &QWidget::customContextMenuRequested, this, &UnusedAppsView::showContextMenu);
    // Watched so the overlay keeps the viewport's size.
    table_->viewport()->installEventFilter(this);
}

void UnusedAppsView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    heading_->setText(fromUtf8(unusedAppsHeading(store.scan.get())));
    const size_t ticked = store.selectedApps->size();
    // The summary comes from the ticked count and its bytes, and the action is enabled as
    // selectionActionEnabled decides for that count.
    bar_->setState(fromUtf8(selectionSummary(ticked, store.selectedAppsBytes())), localizedText("Uninstall Completely"),
                   selectionActionEnabled(ticked));
    // Runs before the row count is read, so empty reflects the current data.
    apps_->refresh();

    const bool empty = sorted_->rowCount() == 0;
    const bool searching = store.isSearching();
    // With rows, any overlay goes. With no rows, a new overlay is made when none exists or when
    // the existing one was built for the other searching state; for example, clearing a search
    // that left nothing swaps a searching overlay for a plain one.
    if (!empty && noMatches_) {
        noMatches_->deleteLater();
        noMatches_ = nullptr;
    } else if (empty && (!noMatches_ || noMatchesSearching_ != searching)) {
        if (noMatches_) noMatches_->deleteLater();
        // Parented to the viewport so it covers the table's cells and not its header.
        noMatches_ = new NoMatches(searching, table_->viewport());
        noMatchesSearching_ = searching;
        placeNoMatches();
        noMatches_->show();
    }
}

void UnusedAppsView::placeNoMatches() {
    // Checked for null because resize events arrive whether or not an overlay exists.
    if (noMatches_) noMatches_->setGeometry(table_->viewport()->rect());
}

bool UnusedAppsView::eventFilter(QObject* watched, QEvent* event) {
    // Observes only; the event is passed on unchanged.
    if (watched == table_->viewport() && event->type() == QEvent::Resize) placeNoMatches();
    return QWidget::eventFilter(watched, event);
}

void UnusedAppsView::showContextMenu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) return;
    // Mapped through the proxy, because apps() is indexed in the model's own order and not the
    // sorted order.
    const int row = sorted_->mapToSource(index).row();
    const std::string path = apps_->apps()[static_cast<size_t>(row)].url.path;
    showRevealMenu(this, table_->viewport()->mapToGlobal(position), context_.desktop.revealer.get(), path);
}

}  // namespace spanwell
