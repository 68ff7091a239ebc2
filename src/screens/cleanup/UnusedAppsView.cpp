/*
 * Builds the unused-applications screen: a selection bar, a sortable table of applications and the
 * login-items pane below. The table shows AppsTableModel through a StableSortProxy. The bar's
 * heading, selection summary and button state come from the store. Every change of the scan, the
 * search text or the selected applications runs refresh, which updates the bar, reloads the model
 * and shows or removes a NoMatches overlay over an empty table.
 */
#include "screens/cleanup/UnusedAppsView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "app/StoreBridge.h"
#include "app/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/FlushCard.h"
#include "app/components/NoMatches.h"
#include "app/components/ToneLabel.h"
#include "app/desktop/DesktopServices.h"
#include "screens/cleanup/AppIcons.h"
#include "screens/cleanup/AppRowDelegate.h"
#include "screens/cleanup/AppsModel.h"
#include "screens/cleanup/AppsTableModel.h"
#include "screens/cleanup/LoginItemsPane.h"
#include "screens/cleanup/RevealMenu.h"
#include "screens/cleanup/StableSortProxy.h"

namespace spanwell {

UnusedAppsView::UnusedAppsView(const ViewContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    QWidget* bar = buildSelectionBar();
    buildTable();
    loginItems_ = new LoginItemsPane(context_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    column->addWidget(table_, 1);
    column->addWidget(new Divider);
    column->addWidget(loginItems_);

    // The three signals share one signature, so one loop connects each to refresh; the call after
    // it fills the screen once before any signal arrives.
    StoreBridge& bridge = context_.bridge;
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::searchTextChanged, &StoreBridge::selectedAppsChanged})
        connect(&bridge, signal, this, &UnusedAppsView::refresh);
    refresh();
}

QWidget* UnusedAppsView::buildSelectionBar() {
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

    summary_ = new ToneLabel(QString(), TextStyle::callout, Tone::secondary);
    uninstall_ = new ActionButton(controlText("Uninstall Completely"), ActionButton::Look::prominent);
    // The button only asks the store to prepare a cleanup; refresh keeps it disabled while nothing
    // is ticked.
    connect(uninstall_, &QPushButton::clicked, this, [this] { context_.bridge.store().prepareCleanup(); });

    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(leading);
    // The stretch pushes the summary and button to the right edge, with at least 8 more pixels
    // between them and the heading block.
    row->addStretch(1);
    row->addSpacing(8);
    row->addWidget(summary_);
    row->addWidget(uninstall_);
    return bar;
}

void UnusedAppsView::buildTable() {
    // Data goes from the store to AppsTableModel to StableSortProxy to the table; the view keeps
    // both models so refresh can reload one and context menus can map sorted rows back.
    apps_ = new AppsTableModel(context_.bridge.store(), AppIcons::shared(), this);
    sorted_ = new StableSortProxy(this);
    sorted_->setSourceModel(apps_);

    table_ = new QTableView;
    table_->setModel(sorted_);
    table_->setItemDelegate(new AppRowDelegate(table_));
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setAccessibleName(localizedText("Applications"));
    table_->verticalHeader()->hide();
    // Fixed at the delegate's rowHeight (36), so every row has room for the icon and the two text
    // lines painted beside it.
    table_->verticalHeader()->setDefaultSectionSize(AppRowDelegate::rowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = table_->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Only the name column stretches with the window; the tick, total, last-opened and background
    // columns keep the widths set below (30, 112, 96, 110).
    header->setSectionResizeMode(AppsTableModel::nameColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(22);
    header->resizeSection(AppsTableModel::tickColumn, 30);
    header->resizeSection(AppsTableModel::totalColumn, 112);
    header->resizeSection(AppsTableModel::lastOpenedColumn, 96);
    header->resizeSection(AppsTableModel::backgroundColumn, 110);
    header->setSortIndicatorShown(true);

    // Largest first each time the screen is made; the tick column never sorts.
    sortColumn_ = AppsTableModel::totalColumn;
    sortOrder_ = Qt::DescendingOrder;
    // The indicator is set before the handler is connected, so this first sort runs once, by the
    // explicit call, and not through the signal.
    header->setSortIndicator(sortColumn_, sortOrder_);
    sorted_->sort(sortColumn_, sortOrder_);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this, header](int column, Qt::SortOrder order) {
        // A click on the tick column puts back the previous indicator; the blocker keeps that
        // reset from re-entering this handler, and the stored column and order stay as they were.
        if (column == AppsTableModel::tickColumn) {
            const QSignalBlocker quiet(header);
            header->setSortIndicator(sortColumn_, sortOrder_);
            return;
        }
        sortColumn_ = column;
        sortOrder_ = order;
        sorted_->sort(column, order);
    });
    header->setSectionsClickable(true);

    connect(table_, &QWidget::customContextMenuRequested, this, &UnusedAppsView::showContextMenu);
    // The viewport's resizes are watched so the NoMatches overlay can keep filling it.
    table_->viewport()->installEventFilter(this);
}

void UnusedAppsView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    heading_->setText(fromUtf8(unusedAppsHeading(store.scan.get())));
    const auto& selected = store.selectedApps.get();
    summary_->setText(fromUtf8(appsSelectionSummary(selected.size(), store.selectedAppsBytes())));
    uninstall_->setEnabled(!selected.empty());
    apps_->refresh();

    const bool empty = sorted_->rowCount() == 0;
    const bool searching = store.isSearching();
    if (!empty && noMatches_) {
        noMatches_->deleteLater();
        noMatches_ = nullptr;
    } else if (empty && (!noMatches_ || noMatchesSearching_ != searching)) {
        if (noMatches_) noMatches_->deleteLater();
        noMatches_ = new NoMatches(searching, table_->viewport());
        noMatchesSearching_ = searching;
        placeNoMatches();
        noMatches_->show();
    }
}

void UnusedAppsView::placeNoMatches() {
    if (noMatches_) noMatches_->setGeometry(table_->viewport()->rect());
}

bool UnusedAppsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) placeNoMatches();
    return QWidget::eventFilter(watched, event);
}

void UnusedAppsView::showContextMenu(const QPoint& position) {
    const QModelIndex index = table_->indexAt(position);
    if (!index.isValid()) return;
    // The proxy's row order differs from the model's, so the row is mapped to the source before
    // indexing apps(); a click below the last row has no valid index and shows no menu.
    const int row = sorted_->mapToSource(index).row();
    const std::string path = apps_->apps()[static_cast<size_t>(row)].url.path;
    // The menu opens at the click's screen position, for the path of the clicked application.
    showRevealMenu(this, table_->viewport()->mapToGlobal(position), context_.desktop.revealer.get(), path);
}

}  // namespace spanwell
