/*
 * Builds the duplicates screen as a stack of three pages and switches among them on every store
 * change the bridge reports. The choice of page comes from duplicatesPage. refresh fills the
 * current page from the store. The list page's tree shows the filtered groups, while the headline
 * and the recoverable figure count every group. Which groups are open is kept in the store: the
 * tree's expand and collapse signals flip a group's id there, and applyExpansion makes the tree
 * match the store again. The applyingExpansion_ flag keeps those two paths from feeding each
 * other.
 */
#include "screens/cleanup/duplicates/DuplicatesView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/FlushCard.h"
#include "app/components/ProgressBlock.h"
#include "app/components/MetricValue.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"
#include "app/desktop/DesktopServices.h"
#include "model/Formatters.h"
#include "screens/cleanup/duplicates/DuplicateGroupsModel.h"
#include "screens/cleanup/duplicates/DuplicateRowDelegate.h"
#include "app/components/lists/RevealMenu.h"
#include "app/components/lists/TickSet.h"

namespace spanwell {

DuplicatesView::DuplicatesView(const ViewContext& context, QWidget* parent)
    : QWidget(parent), context_(context), pages_(new QStackedLayout(this)) {
    progressPage_ = new ProgressBlock(12);
    connect(progressPage_->stopButton(), &QPushButton::clicked, this, [this] { context_.bridge.store().cancelScan(); });
    listPage_ = buildListPage();
    // The stack holds the progress, list and empty pages in that order, and refresh picks among
    // them with setCurrentWidget.
    pages_->addWidget(progressPage_);
    pages_->addWidget(listPage_);
    pages_->addWidget(buildEmptyPage());

    StoreBridge& bridge = context_.bridge;
    // Each of these store changes redraws the whole screen: the page may change, the filter may
    // hide groups, or a group may open or close.
    for (auto signal : {&StoreBridge::duplicateStateChanged, &StoreBridge::duplicatesChanged,
                        &StoreBridge::searchTextChanged, &StoreBridge::expandedDuplicateGroupsChanged})
        connect(&bridge, signal, this, &DuplicatesView::refresh);
    refresh();
}

QWidget* DuplicatesView::buildListPage() {
    auto* page = new QWidget;

    // The header row: the counts and the rule over the recoverable bytes and the one action.
    headline_ = new ToneLabel(QString(), TextStyle::headline);
    auto* note = new ToneLabel(
        localizedText("Matched by SHA-256 content hash. The most recently modified copy in each group is kept."),
        TextStyle::caption, Tone::tertiary);
    note->setElideMode(Qt::ElideRight);
    headline_->setElideMode(Qt::ElideRight);
    // With an ignored horizontal policy, a long headline or note is elided instead of widening the
    // header row and pushing the figure and button aside.
    for (ToneLabel* label : {headline_, note}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(headline_);
    titles->addWidget(note);

    auto* recoverableCaption = new ToneLabel(localizedText("recoverable"), TextStyle::caption, Tone::tertiary);
    figure_ = new QVBoxLayout;
    figure_->setSpacing(0);
    // At this point figure_ is still empty, so this inserts the green figure at index 0, above the
    // caption added next.
    tintRecoverable();
    figure_->addWidget(recoverableCaption, 0, Qt::AlignRight);

    keepNewest_ = new ActionButton(controlText("Keep Newest, Trash Rest"), ActionButton::Look::prominent);
    bindToAction(keepNewest_, context_.actions->keepNewest());

    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 12, 18, 12);
    headerRow->setSpacing(14);
    headerRow->addLayout(titles, 1);
    headerRow->addSpacing(8);
    headerRow->addLayout(figure_);
    headerRow->addWidget(keepNewest_, 0, Qt::AlignVCenter);

    // The groups, each a disclosure row over its copies.
    groups_ = new DuplicateGroupsModel(this);
    list_ = new QTreeView;
    list_->setModel(groups_);
    list_->setItemDelegate(new DuplicateRowDelegate(list_));
    list_->setHeaderHidden(true);
    list_->setUniformRowHeights(false);
    list_->setAlternatingRowColors(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // A double click would toggle a group a second time on top of the single-click handler below,
    // so it is turned off.
    list_->setExpandsOnDoubleClick(false);
    list_->setIndentation(20);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setAccessibleName(localizedText("Duplicates"));
    // Both signals lead to the same flip of the group's id in the store, so the direction of the
    // change is never read.
    connect(list_, &QTreeView::expanded, this, &DuplicatesView::toggleGroup);
    connect(list_, &QTreeView::collapsed, this, &DuplicatesView::toggleGroup);
    // A click on a group's row opens or closes it, like its arrow.
    connect(list_, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // Copy rows are ignored. Expanding a group here emits expanded or collapsed, and
        // toggleGroup stores the change.
        if (DuplicateGroupsModel::isGroup(index)) list_->setExpanded(index, !list_->isExpanded(index));
    });
    connect(list_, &QWidget::customContextMenuRequested, this, &DuplicatesView::showContextMenu);
    // A new list opens the groups the store says.
    connect(groups_, &QAbstractItemModel::modelReset, this, &DuplicatesView::applyExpansion);

    auto* card = new FlushCard;
    card->addWidget(header);
    card->addDivider();
    card->addWidget(list_, 1);

    // The card takes the whole page; the list scrolls inside it.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addWidget(card, 1);
    return page;
}

QWidget* DuplicatesView::buildEmptyPage() {
    empty_ = new UnavailableView("doc.on.doc", localizedText("No duplicates found yet"),
                                 fromUtf8(duplicatesEmptyDescription()));
    find_ = new ActionButton(controlText("Find Duplicates"), ActionButton::Look::prominent);
    bindToAction(find_, context_.actions->findDuplicates());
    empty_->addAction(find_);
    return empty_;
}

void DuplicatesView::tintRecoverable() {
    const ColorScheme scheme = schemeOf(*this);
    // A new MetricValue is made only when the colour scheme actually changes, so repeated palette
    // events with the same scheme cost nothing.
    if (recoverableScheme_ == scheme) return;
    recoverableScheme_ = scheme;
    // The new figure takes over the old one's text, so a scheme change keeps the recoverable
    // amount shown.
    auto* figure = new MetricValue(recoverable_ ? recoverable_->value() : QString(), QString(), 19,
                                   namedColor(NamedColor::green, scheme));
    if (recoverable_) {
        // replaceWidget hands back the layout item that held the old widget. Both that item and
        // the old widget are deleted here.
        delete figure_->replaceWidget(recoverable_, figure);
        delete recoverable_;
    } else {
        figure_->insertWidget(0, figure, 0, Qt::AlignRight);
    }
    recoverable_ = figure;
}

void DuplicatesView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A palette change can mean the light or dark scheme flipped, and the green of the figure
    // depends on the scheme.
    if (event->type() == QEvent::PaletteChange) tintRecoverable();
}

void DuplicatesView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    page_ = duplicatesPage(store.duplicateState.get(), store.duplicates.get());
    switch (page_) {
    case DuplicatesPage::progress: {
        // This dereferences the progress without a check. It relies on a running duplicate state
        // always carrying progress.
        const ScanProgress& progress = *store.duplicateState->progress();
        progressPage_->setProgress(fromUtf8(progress.stage), fromUtf8(displayText(progress.currentPath)),
                                   progress.fraction, fromUtf8(filesConsideredText(progress)));
        pages_->setCurrentWidget(progressPage_);
        break;
    }
    case DuplicatesPage::list:
        headline_->setText(fromUtf8(duplicatesHeadline(store.duplicates.get())));
        // The recoverable figure is the store's total over all groups, not only the ones the
        // search text leaves in the list.
        recoverable_->setValue(fromUtf8(formatBytes(store.duplicateBytes())));
        groups_->setGroups(store.filteredDuplicates());
        // Called directly as well as on modelReset. It only touches rows whose open state differs
        // from the store, so a second call changes nothing.
        applyExpansion();
        pages_->setCurrentWidget(listPage_);
        break;
    case DuplicatesPage::empty:
        // The model is emptied so no rows from an earlier search remain behind the empty page.
        groups_->setGroups({});
        pages_->setCurrentWidget(empty_);
        break;
    }
}

void DuplicatesView::applyExpansion() {
    const auto& expanded = context_.bridge.store().expandedDuplicateGroups.get();
    // setExpanded below emits expanded or collapsed. Without this flag, toggleGroup would flip
    // each id back in the store.
    applyingExpansion_ = true;
    for (int row = 0; row < groups_->rowCount(); ++row) {
        const QModelIndex group = groups_->index(row, 0);
        // Rows are read from groups_->groups() by position, so row i of the model is taken to be
        // group i.
        const bool open = expanded.contains(groups_->groups()[static_cast<size_t>(row)].id);
        if (list_->isExpanded(group) != open) list_->setExpanded(group, open);
    }
    applyingExpansion_ = false;
}

void DuplicatesView::toggleGroup(const QModelIndex& index) {
    // Copy rows never reach the store. Changes made by applyExpansion are skipped because they
    // already match the store.
    if (applyingExpansion_ || !DuplicateGroupsModel::isGroup(index)) return;
    OstrelStore& store = context_.bridge.store();
    const std::string id = groups_->groups()[static_cast<size_t>(index.row())].id;
    // The requested state is not consulted: the id's membership flips.
    store.expandedDuplicateGroups.set(toggledTick(store.expandedDuplicateGroups.get(), id));
}

void DuplicatesView::showContextMenu(const QPoint& position) {
    const QModelIndex index = list_->indexAt(position);
    // Only copy rows get a menu. Groups and the empty area below the rows get none.
    if (!index.isValid() || DuplicateGroupsModel::isGroup(index)) return;
    // The path comes back from pathRole as bytes and is kept byte for byte as a std::string.
    const std::string path = index.data(DuplicateGroupsModel::pathRole).toByteArray().toStdString();
    showRevealMenu(this, list_->viewport()->mapToGlobal(position), context_.desktop.revealer.get(), path);
}

}  // namespace spanwell
