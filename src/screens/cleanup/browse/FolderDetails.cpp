/*
 * Builds and fills the folder inspector: a card with the selected node's name, path and figures, a
 * treemap of its children, and a card with reveal and trash buttons plus a failure note. All state
 * lives in the store; refresh reads the store's selected browse node and rewrites every widget,
 * and it runs at construction, on the bridge's selection, scan and removal-failure signals, and on
 * palette changes. A click in the treemap writes the store's browse selection. Trashing goes
 * through a confirmation box that acts only if the selection is still the item it named.
 */
#include "screens/cleanup/browse/FolderDetails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/Card.h"
#include "app/components/MetricValue.h"
#include "app/components/ToneLabel.h"
#include "screens/cleanup/browse/BrowseLook.h"
#include "screens/cleanup/browse/TreemapView.h"
#include "store/BrowseReveal.h"

namespace spanwell {

namespace {

// The treemap area keeps this fixed height whether or not there are children.
constexpr int treemapHeight = 180;
constexpr int sectionGap = 18;

// A section of the form: its title (when it has one) above a card.
QWidget* section(const QString& title, Card* card) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // An empty title leaves the card without a heading.
    if (!title.isEmpty()) {
        auto* heading = new ToneLabel(title, TextStyle::subheadline, Tone::secondary);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setContentsMargins(4, 0, 0, 0);
        column->addWidget(heading);
    }
    column->addWidget(card);
    return holder;
}

// A figure above its caption.
QWidget* metricColumn(MetricValue* value, const QString& caption) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(value);
    column->addWidget(new ToneLabel(caption, TextStyle::caption2, Tone::tertiary));
    return holder;
}

// "No child folders" with its symbol, small, centred over the treemap.
QWidget* noChildrenNote() {
    auto* note = new QWidget;
    // The note sits above the treemap, so it must let mouse clicks through to it.
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* column = new QVBoxLayout(note);
    column->setSpacing(6);
    column->addStretch(1);
    auto* icon = new QLabel;
    // refresh finds this label by its object name to set its tinted symbol.
    icon->setObjectName(QStringLiteral("noChildrenSymbol"));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* title = new ToneLabel(localizedText("No child folders"), TextStyle::callout, Tone::secondary);
    QFont font = title->font();
    font.setWeight(QFont::DemiBold);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addStretch(1);
    return note;
}

}  // namespace

FolderDetails::FolderDetails(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      name_(new ToneLabel(QString(), TextStyle::title3)),
      path_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)),
      size_(new MetricValue(QString(), QString(), 19)),
      share_(new MetricValue(QString(), QStringLiteral("%"), 19)),
      files_(new MetricValue(QString(), QString(), 19)),
      treemap_(new TreemapView([this](const std::string& id) {
          // The inspector itself does not refresh here; it follows the store through the bridge's
          // selection signal connected below.
          context_.bridge.store().browseSelection.set(std::optional<std::string>(id));
      })),
      noChildren_(noChildrenNote()),
      reveal_(new ActionButton(controlText("Reveal in Finder"), ActionButton::Look::bordered, "folder")),
      trash_(new ActionButton(controlText("Move to Trash"), ActionButton::Look::bordered, "trash")),
      failure_(new ToneLabel(QString(), TextStyle::caption, Tone::secondary)) {
    QFont nameFont = name_->font();
    nameFont.setWeight(QFont::DemiBold);
    name_->setFont(nameFont);
    // The name is elided at its end and the path in its middle.
    name_->setElideMode(Qt::ElideRight);
    path_->setElideMode(Qt::ElideMiddle);
    for (ToneLabel* label : {name_, path_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Ignored width lets long names and paths be elided instead of widening the panel.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    auto* selected = new Card(14, 5);
    selected->addWidget(name_);
    selected->addWidget(path_);
    auto* metrics = new QHBoxLayout;
    metrics->setContentsMargins(0, 6, 0, 0);
    metrics->setSpacing(22);
    metrics->addWidget(metricColumn(size_, localizedText("on disk")), 0, Qt::AlignTop);
    metrics->addWidget(metricColumn(share_, localizedText("of volume")), 0, Qt::AlignTop);
    metrics->addWidget(metricColumn(files_, localizedText("files")), 0, Qt::AlignTop);
    metrics->addStretch(1);
    selected->addLayout(metrics);

    auto* map = new Card(8, 0);
    auto* mapArea = new QWidget;
    mapArea->setFixedHeight(treemapHeight);
    auto* stack = new QStackedLayout(mapArea);
    // StackAll shows both pages at once, so the note can lie over the treemap.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->addWidget(noChildren_);
    stack->addWidget(treemap_);
    // Raised so the note is drawn above the treemap.
    noChildren_->raise();
    map->addWidget(mapArea);

    auto* actions = new Card(10, 8);
    trash_->setDestructive(true);
    for (ActionButton* button : {reveal_, trash_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        actions->addWidget(button);
    }
    connect(reveal_, &QPushButton::clicked, this, [this] {
        OstrelStore& store = context_.bridge.store();
        // Reveal acts on whatever is selected when the button is clicked, and does nothing without
        // a selection.
        if (NodePtr node = store.selectedBrowseNode()) store.revealBrowseItem(node->id);
    });
    connect(trash_, &QPushButton::clicked, this, &FolderDetails::askToTrash);
    failure_->setWordWrap(true);
    failure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until refresh finds a failure for the shown item.
    failure_->hide();
    actions->addWidget(failure_);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(sectionGap);
    column->addWidget(section(localizedText("Selected folder"), selected));
    column->addWidget(section(localizedText("Treemap"), map));
    column->addWidget(section(QString(), actions));
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its content draw no background, so the window fill from paintEvent shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    // The one-point left margin keeps the scroll area off the separator column painted at x = 0.
    outer->setContentsMargins(1, 0, 0, 0);  // room for the separating line
    outer->addWidget(scroll);

    StoreBridge& bridge = context_.bridge;
    // Each of the three signals triggers the same full refresh.
    for (auto signal :
         {&StoreBridge::browseSelectionChanged, &StoreBridge::scanChanged, &StoreBridge::browseRemovalFailureChanged})
        connect(&bridge, signal, this, &FolderDetails::refresh);
    // Fills the panel from the store's current state.
    refresh();
}

void FolderDetails::refresh() {
    const OstrelStore& store = context_.bridge.store();
    const NodePtr node = store.selectedBrowseNode();
    // With nothing selected, the last contents stay as they were.
    if (!node) return;
    const InspectorFigures figures = inspectorFigures(store, *node);
    name_->setText(fromUtf8(figures.name));
    name_->setToolTip(name_->text());
    path_->setText(fromUtf8(figures.path));
    path_->setToolTip(path_->text());
    size_->setValue(fromUtf8(figures.size));
    share_->setValue(fromUtf8(figures.shareOfVolume));
    files_->setValue(fromUtf8(figures.files));

    // A node without a child list gives an empty list, which leaves the treemap empty and shows
    // the note.
    const std::vector<NodePtr> children = sortedChildren(*node).value_or(std::vector<NodePtr>{});
    treemap_->setNodes(children);
    noChildren_->setVisible(children.empty());
    // The symbol is redrawn in the current scheme's tertiary colour at the screen's pixel ratio on
    // each refresh.
    if (auto* icon = noChildren_->findChild<QLabel*>(QStringLiteral("noChildrenSymbol")))
        icon->setPixmap(tintedSymbol("square.dashed", 24, themeColors(schemeOf(*this)).textTertiary,
                                     devicePixelRatioF()));

    // Reveal is enabled only when the id maps to a path on disk.
    reveal_->setEnabled(revealedPath(node->id).has_value());
    trash_->setEnabled(store.canTrashBrowseSelection());
    // The failure text appears only while the shown node is the one whose removal failed.
    const std::optional<std::string> failure = browseFailureText(store.browseRemovalFailure.get(), node->id);
    failure_->setText(failure ? fromUtf8(*failure) : QString());
    // The red tint is set with a failure and cleared with none.
    failure_->setTint(failure ? std::optional<QColor>(namedColor(NamedColor::red, schemeOf(*this))) : std::nullopt);
    failure_->setVisible(failure.has_value());
}

QString FolderDetails::shownName() const { return name_->text(); }
QString FolderDetails::shownPath() const { return path_->text(); }
QString FolderDetails::sizeText() const { return size_->value(); }
QString FolderDetails::shareText() const { return share_->value(); }
QString FolderDetails::filesText() const { return files_->value(); }
// isHidden answers from the note's own flag, even while the panel is not on screen.
bool FolderDetails::showsNoChildren() const { return !noChildren_->isHidden(); }

void FolderDetails::askToTrash() {
    OstrelStore& store = context_.bridge.store();
    const NodePtr node = store.selectedBrowseNode();
    // No question is asked without a selection, when the store refuses the trash, or while
    // confirmation_ holds a box.
    if (!node || !store.canTrashBrowseSelection() || confirmation_) return;
    auto* box = new QMessageBox(this);
    // The box deletes itself once closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(localizedText("Move to Trash"));
    box->setText(fromUtf8(trashQuestion(*node)));
    box->setInformativeText(fromUtf8(trashMessage(*node)));
    QPushButton* confirm = box->addButton(controlText("Move to Trash"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(controlText("Cancel"), QMessageBox::RejectRole);
    // Cancel is both default and escape, so Return or Esc never trashes.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The id is copied when the question is asked, so the handler can check it against the
    // selection when the answer comes.
    const std::string named(node->id);
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm, named](QAbstractButton* clicked) {
        if (clicked != confirm) return;
        OstrelStore& store = context_.bridge.store();
        // Only the item the question named goes, should the selection have moved meanwhile.
        if (store.browseSelection.get() == std::optional<std::string>(named)) store.trashBrowseSelection();
    });
    confirmation_ = box;
    // open() shows the box without blocking; the answer arrives later through buttonClicked.
    box->open();
}

void FolderDetails::changeEvent(QEvent* event) {
    // The base handler runs first so the widget has the new palette before the refresh.
    QWidget::changeEvent(event);
    // The note's symbol is a tinted pixmap: drawn again in the new scheme.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void FolderDetails::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    // The whole panel is filled with the window colour, then a one-point separator line is painted
    // at its left edge.
    painter.fillRect(rect(), colors.window);
    painter.fillRect(QRect(0, 0, 1, height()), colors.separator);
}

}  // namespace spanwell
