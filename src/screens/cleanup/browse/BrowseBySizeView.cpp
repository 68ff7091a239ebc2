/*
 * Builds the browse-by-size screen: a breadcrumb bar, a divider, and a splitter that holds the
 * outline table and the folder inspector. The store holds the state. refresh, run on scan,
 * browse-selection and inspector changes, swaps the model's tree when the root changed, keeping
 * open folders and scroll position, then pushes the store's selection into the table and updates
 * the crumbs, files text and inspector. A selection the user makes in the table is written back to
 * the store. following_ is set while the view changes the table itself, so those changes are not
 * written back. Crumb presses select a folder, activation reveals an item, and the context menu
 * offers reveal and trash.
 */
#include "screens/cleanup/browse/BrowseBySizeView.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/FlushCard.h"
#include "screens/cleanup/browse/BreadcrumbBar.h"
#include "screens/cleanup/browse/BrowseLook.h"
#include "screens/cleanup/browse/BrowseRowDelegate.h"
#include "screens/cleanup/browse/BrowseTreeModel.h"
#include "screens/cleanup/browse/FolderDetails.h"

namespace spanwell {

namespace {

constexpr int inspectorMinimum = 260;
constexpr int inspectorIdeal = 300;
// Bounds and starting width, in pixels, for the inspector pane.
constexpr int inspectorMaximum = 400;

// The outline table: its columns share the width by the screen's rules, and
// its selection is drawn as a quiet tint of the accent colour.
class BrowseTable final : public QTreeView {
public:
    BrowseTable() {
        setUniformRowHeights(true);  // a folder of many thousand rows lays out at once
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setExpandsOnDoubleClick(false);  // a double-click shows the item in the file manager
        setAllColumnsShowFocus(true);
        setFrameShape(QFrame::NoFrame);
        setIndentation(16);
        setMouseTracking(true);
        setContextMenuPolicy(Qt::CustomContextMenu);
        header()->setStretchLastSection(false);
        header()->setSectionsMovable(false);
        // Columns never resize themselves; fitColumns sets every width from the viewport's width
        // on each resize.
        header()->setSectionResizeMode(QHeaderView::Fixed);
        header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header()->setMinimumSectionSize(40);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        applyColors();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTreeView::resizeEvent(event);
        fitColumns();
    }
    void changeEvent(QEvent* event) override {
        QTreeView::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) applyColors();
    }

private:
    void fitColumns() {
        // browseColumnWidths divides the viewport width into five column widths.
        const std::array<int, 5> widths = browseColumnWidths(viewport()->width());
        for (int i = 0; i < static_cast<int>(widths.size()); ++i) header()->resizeSection(i, widths[i]);
    }
    void applyColors() {
        const ColorScheme scheme = schemeOf(*this);
        const ThemeColors& colors = themeColors(scheme);
        QColor tint = colors.accent;
        tint.setAlphaF(scheme == ColorScheme::dark ? 0.32 : 0.16);
        // The tint laid over the table's own fill, so that it stays opaque.
        const QColor base = colors.card;
        // Each channel is base × (1 - a) + tint × a; a base of 1.0 and a tint of 0.0 at alpha 0.16
        // give 0.84.
        const qreal a = tint.alphaF();
        const QColor selected = QColor::fromRgbF(base.redF() * (1 - a) + tint.redF() * a,
                                                 base.greenF() * (1 - a) + tint.greenF() * a,
                                                 base.blueF() * (1 - a) + tint.blueF() * a);
        // The column titles: quiet, on the table's own fill, inset like the cells.
        const QString headerStyle =
            QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; "
                           "border-bottom: 1px solid %3; padding: 0 8px; height: 26px; font-weight: 600; }")
                .arg(base.name(), colors.textSecondary.name(), colors.separator.name());
        // Compared first, so an unchanged sheet is not reapplied on every palette change.
        if (header()->styleSheet() != headerStyle) header()->setStyleSheet(headerStyle);
        QPalette p = palette();
        // setPalette sends this widget a palette change, which calls applyColors again; this check
        // ends that second pass.
        if (p.color(QPalette::Highlight) == selected && p.color(QPalette::Base) == base) return;
        // Active and Inactive both get the colours, so the selection looks the same when the
        // window loses focus.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Base, base);
            p.setColor(group, QPalette::Highlight, selected);
            p.setColor(group, QPalette::HighlightedText, colors.textPrimary);
        }
        setPalette(p);
    }
};

// The model's ids for the given rows, in the same order.
std::vector<std::string> idsOf(const BrowseTreeModel& model, const QModelIndexList& rows) {
    std::vector<std::string> ids;
    for (const QModelIndex& row : rows) ids.push_back(model.idAt(row));
    return ids;
}

}  // namespace

BrowseBySizeView::BrowseBySizeView(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      breadcrumb_(new BreadcrumbBar),
      model_(new BrowseTreeModel(context.bridge.store(), this)),
      table_(new BrowseTable),
      inspector_(new FolderDetails(context)),
      split_(new QSplitter(Qt::Horizontal)) {
    table_->setModel(model_);
    // Parented to the table, so it is deleted with it.
    table_->setItemDelegate(new BrowseRowDelegate(table_));
    table_->setAccessibleName(localizedText("Browse by Size"));

    inspector_->setMinimumWidth(inspectorMinimum);
    inspector_->setMaximumWidth(inspectorMaximum);
    split_->addWidget(table_);
    split_->addWidget(inspector_);
    // Extra width goes to the table; the inspector stays within its minimum and maximum.
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    split_->setCollapsible(0, false);
    split_->setCollapsible(1, false);
    split_->setHandleWidth(1);
    // A starting ratio only; the stretch factors give the table whatever width remains.
    split_->setSizes({1000, inspectorIdeal});

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(breadcrumb_);
    column->addWidget(new Divider);
    column->addWidget(split_, 1);

    OstrelStore& store = context_.bridge.store();
    connect(breadcrumb_, &BreadcrumbBar::crumbPressed, this,
            [&store](const std::string& id) { store.browseSelection.set(std::optional<std::string>(id)); });
    connect(breadcrumb_, &BreadcrumbBar::inspectorToggled, this,
            [&store] { store.inspectorPresented.set(!store.inspectorPresented.get()); });
    // Connected after setModel, since the selection model belongs to the model just set.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BrowseBySizeView::tableSelectionChanged);
    // The row's primary action (a double-click, or Return on the current row)
    // shows it in the file manager; it never navigates.
    connect(table_, &QTreeView::activated, this,
            [this, &store](const QModelIndex& index) { store.revealBrowseItem(model_->idAt(index)); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu* menu = contextMenuAt(position);
        // The menu frees itself when closed; popup returns without waiting.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(table_->viewport()->mapToGlobal(position));
    });

    // Delete: the inspector's "Move to Trash", which asks first (a screen
    // made without the shell's commands, as the benchmark makes it, has none).
    if (context_.actions)
        connect(context_.actions, &AppActions::browseTrashRequested, inspector_, &FolderDetails::askToTrash);

    StoreBridge& bridge = context_.bridge;
    for (auto signal : {&StoreBridge::scanChanged, &StoreBridge::browseSelectionChanged,
                        &StoreBridge::inspectorPresentedChanged})
        connect(&bridge, signal, this, &BrowseBySizeView::refresh);
    refresh();
}

void BrowseBySizeView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    if (store.browseRoot() != model_->tree()) applyTree();
    else table_->viewport()->update();  // sizes on disk follow the scan's volumes
    // Runs after the tree swap, so indexOf searches the current tree.
    showStoreSelection();
    breadcrumb_->setCrumbs(breadcrumbCrumbs(store.browsePath()));
    breadcrumb_->setFilesText(fromUtf8(scanFilesText(store)));
    breadcrumb_->setInspectorShown(store.inspectorPresented.get());
    inspector_->setVisible(store.inspectorPresented.get());
}

std::vector<std::string> BrowseBySizeView::expandedIDs() const {
    // Only the open folders' rows exist; each is visited once, parents first.
    std::vector<std::string> ids;
    std::vector<QModelIndex> pending;
    // Starts from the model's first top-level row alone.
    if (model_->rowCount() > 0) pending.push_back(model_->index(0, 0));
    while (!pending.empty()) {
        const QModelIndex at = pending.back();
        pending.pop_back();
        if (!table_->isExpanded(at)) continue;
        ids.push_back(model_->idAt(at));
        // Children are pushed last row first, so they come off the stack in row order.
        for (int row = model_->rowCount(at); row-- > 0;) pending.push_back(model_->index(row, 0, at));
    }
    return ids;
}

void BrowseBySizeView::applyTree() {
    const bool first = !model_->tree();
    // Collected before setTree, while the old indexes still mean something.
    const std::vector<std::string> open = expandedIDs();
    const int scrolled = table_->verticalScrollBar()->value();
    // Expanding and resetting can change the selection; following_ keeps those changes out of the
    // store.
    following_ = true;
    model_->setTree(context_.bridge.store().browseRoot());
    if (first) {
        // A first tree opens only its top row.
        table_->expand(model_->index(0, 0));
    } else {
        for (const std::string& id : open)
            if (QModelIndex at = model_->indexOf(id); at.isValid()) table_->expand(at);
        // Restored after the expansions, so the rows it scrolls past exist.
        table_->verticalScrollBar()->setValue(scrolled);
    }
    following_ = false;
}

void BrowseBySizeView::showStoreSelection() {
    const std::optional<std::string>& wanted = context_.bridge.store().browseSelection.get();
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    const std::optional<std::string> shown =
        rows.isEmpty() ? std::nullopt : std::optional<std::string>(model_->idAt(rows.front()));
    // Already showing the wanted row: no reselection and no scrolling.
    if (shown == wanted) return;
    following_ = true;
    // An id missing from the tree clears the table's selection.
    const QModelIndex at = wanted ? model_->indexOf(*wanted) : QModelIndex();
    if (at.isValid()) {
        // Every ancestor is opened first, so the row can be selected and scrolled to.
        for (QModelIndex above = at.parent(); above.isValid(); above = above.parent()) table_->expand(above);
        table_->selectionModel()->setCurrentIndex(
            at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(at);
    } else {
        table_->selectionModel()->clearSelection();
    }
    following_ = false;
}

void BrowseBySizeView::tableSelectionChanged() {
    // Ignored while refresh, applyTree or showStoreSelection is driving the table.
    if (following_) return;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    // The first selected row's id, or none when nothing is selected.
    context_.bridge.store().browseSelection.set(
        rows.isEmpty() ? std::nullopt : std::optional<std::string>(model_->idAt(rows.front())));
}

QMenu* BrowseBySizeView::contextMenuAt(const QPoint& position) {
    const QModelIndex at = table_->indexAt(position);
    const std::vector<std::string> ids =
        at.isValid() ? idsOf(*model_, {at.siblingAtColumn(0)}) : std::vector<std::string>{};
    const NodePtr& tree = model_->tree();
    OstrelStore& store = context_.bridge.store();
    // browseMenu decides the entries and their state from the clicked ids, the tree's id (empty
    // without a tree) and a per-id trash check.
    const BrowseMenu shape = browseMenu(ids, tree ? std::string_view(tree->id) : std::string_view(),
                                        [&store](const std::string& id) { return store.canTrashBrowseItem(id); });

    auto* menu = new QMenu(table_);
    QAction* reveal = menu->addAction(symbolIcon("folder"), controlText("Reveal in Finder"));
    reveal->setEnabled(shape.revealEnabled);
    // The id is copied when the menu is built, so the action stays tied to the row that was
    // clicked.
    connect(reveal, &QAction::triggered, this, [&store, id = shape.revealID] { store.revealBrowseItem(id); });
    if (shape.offersTrash) {
        menu->addSeparator();
        QAction* trash = menu->addAction(symbolIcon("trash"), controlText("Move to Trash"));
        trash->setEnabled(shape.trashEnabled);
        connect(trash, &QAction::triggered, this, [&store, id = shape.trashID] {
            // The item becomes the store's selection first, because trashBrowseSelection acts on
            // that selection.
            store.browseSelection.set(std::optional<std::string>(id));
            store.trashBrowseSelection();
        });
    }
    return menu;
}

}  // namespace spanwell
