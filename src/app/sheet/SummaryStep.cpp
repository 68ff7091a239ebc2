/*
 * Builds the finished cleanup's summary: headline and note, a row of metric tiles, a collapsible
 * failure list, a Trash line with Empty Trash, and Rescan and Done. facts() gathers the store's
 * outcome, the measured freed space, the scan figures and the finished cleanup into SummaryFacts.
 * refresh() turns those facts into texts through CleanupSheetLook, and rebuilds the tiles and
 * failures only when what they show changed. The emptying_ and emptied_ flags track an Empty Trash
 * started here, so that the next outcome is read as the emptying's.
 */
#include "app/sheet/SummaryStep.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/CaptionLabel.h"
#include "app/components/MetricValue.h"
#include "app/components/ToneLabel.h"
#include "app/sheet/ShortList.h"

namespace spanwell {

namespace {

// The height at which the failure list stops growing and starts to scroll.
constexpr int failureListMaximumHeight = 110;

// A figure of the summary: a caption over a green value, on a quiet rounded fill.
class MetricTile : public QWidget {
public:
    // The value is tinted with the scheme passed in. A new scheme therefore needs new tiles, which
    // changeEvent arranges by clearing tiles_.
    MetricTile(const SummaryTile& tile, ColorScheme scheme) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(3);
        column->addWidget(new CaptionLabel(fromUtf8(tile.title)));
        column->addWidget(new MetricValue(fromUtf8(tile.value), QString(), 18, namedColor(NamedColor::green, scheme)));
        setAccessibleName(fromUtf8(tile.title));
        setAccessibleDescription(fromUtf8(tile.value));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = schemeOf(*this);
        QColor fill = themeColors(scheme).textPrimary;
        // The quaternary level of the text colour, at 40 %.
        fill.setAlphaF((scheme == ColorScheme::dark ? 0.16 : 0.10) * 0.4);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, fill);
    }
};

}  // namespace

SummaryStep::SummaryStep(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      icon_(new QLabel),
      headline_(new ToneLabel(QString(), TextStyle::title3)),
      note_(new ToneLabel(QString(), TextStyle::callout, Tone::secondary)),
      tileRow_(new QHBoxLayout),
      failureBox_(new QVBoxLayout),
      trashText_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)),
      emptyTrash_(new ActionButton(controlText("Empty Trash"), ActionButton::Look::bordered)),
      rescan_(new ActionButton(controlText("Rescan"), ActionButton::Look::bordered)),
      done_(new ActionButton(controlText("Done"), ActionButton::Look::prominent)) {
    headline_->setFont(textFont(TextStyle::title3, QFont::Bold));
    headline_->setElideMode(Qt::ElideRight);
    note_->setWordWrap(true);
    emptyTrash_->setAutoDefault(false);
    rescan_->setAutoDefault(false);
    done_->setDefault(true);

    auto* headlineRow = new QHBoxLayout;
    headlineRow->setSpacing(7);
    headlineRow->addWidget(icon_, 0, Qt::AlignVCenter);
    headlineRow->addWidget(headline_, 1, Qt::AlignVCenter);

    tileRow_->setSpacing(10);
    failureBox_->setContentsMargins(0, 0, 0, 0);
    failureBox_->setSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(trashText_, 0, Qt::AlignVCenter);
    buttons->addWidget(emptyTrash_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    buttons->addSpacing(8);
    buttons->addWidget(rescan_, 0, Qt::AlignVCenter);
    buttons->addWidget(done_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addLayout(headlineRow);
    column->addSpacing(6);
    column->addWidget(note_);
    column->addSpacing(18);
    column->addLayout(tileRow_);
    column->addSpacing(18);
    column->addLayout(failureBox_);
    column->addLayout(buttons);

    connect(emptyTrash_, &QPushButton::clicked, this, &SummaryStep::emptyTheTrash);
    // Rescan closes the sheet first, then triggers the app's rescan action.
    connect(rescan_, &QPushButton::clicked, this, [this] {
        context_.bridge.store().closeCleanupSheet();
        context_.actions->rescan()->trigger();
    });
    connect(done_, &QPushButton::clicked, this, [this] { context_.bridge.store().closeCleanupSheet(); });
    // The first outcome after Empty Trash was pressed here ends the emptying and marks the summary
    // as emptied. This happens before refresh reads the flags.
    connect(&context_.bridge, &StoreBridge::lastOutcomeChanged, this, [this] {
        if (emptying_) {
            emptying_ = false;
            emptied_ = true;
        }
        refresh();
    });
    // These signals change the measured space, the scan's free and Trash figures, or the finished
    // cleanup, all of which facts() reads.
    for (auto signal : {&StoreBridge::lastFreedOnDiskChanged, &StoreBridge::scanChanged, &StoreBridge::finishedCleanupChanged})
        connect(&context_.bridge, signal, this, &SummaryStep::refresh);
    refresh();
}

SummaryFacts SummaryStep::facts() const {
    const OstrelStore& store = context_.bridge.store();
    const std::optional<FinishedCleanup>& finished = store.finishedCleanup.get();
    SummaryFacts facts;
    facts.outcome = store.lastOutcome.get();
    facts.freedOnDisk = store.lastFreedOnDisk.get();
    facts.sizeScale = store.sizeScale();
    // store.scan is dereferenced, so a scan must exist while the summary is shown.
    facts.volumeFree = store.scan->volume.free;
    facts.trashBytes = store.scan->trashBytes;
    // The Trash row follows what the cleanup itself moved there, also once the outcome is the emptying's.
    const CleanupOutcome* ran = finished ? &finished->outcome : facts.outcome ? &*facts.outcome : nullptr;
    facts.movedToTrash = ran && ran->itemsTrashed > 0;
    // An outcome that is not the cleanup's came from emptying the Trash (here, or from another place).
    facts.emptiedTrash = emptied_ || (finished && facts.outcome && *facts.outcome != finished->outcome);
    return facts;
}

void SummaryStep::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Clearing tiles_ makes the comparison in refresh fail, so every tile is made again with the
    // new scheme. refresh also re-tints the icon.
    if (event->type() == QEvent::PaletteChange) {
        tiles_.clear();  // tinted when made
        refresh();
    }
}

void SummaryStep::refresh() {
    const SummaryFacts shown = facts();
    const ColorScheme scheme = schemeOf(*this);
    icon_->setPixmap(tintedSymbol("checkmark.circle.fill", 18, namedColor(NamedColor::green, scheme), devicePixelRatioF()));
    headline_->setText(fromUtf8(summaryHeadline(shown)));
    note_->setText(fromUtf8(summaryNote(shown)));

    std::vector<SummaryTile> tiles = summaryTiles(shown);
    // Tiles are rebuilt only when a title or value differs, using SummaryTile's equality.
    if (tiles != tiles_) {
        // takeAt(0) empties the row one item at a time. Each item's widget and the item itself are
        // deleted here.
        while (QLayoutItem* item = tileRow_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The tiles share the row's width.
        for (const SummaryTile& tile : tiles) tileRow_->addWidget(new MetricTile(tile, scheme), 1);
        tiles_ = std::move(tiles);
    }

    // rebuildFailures returns early when its title and entries are unchanged.
    rebuildFailures();

    const std::optional<std::string> trash = trashLine(shown);
    // The Trash text and Empty Trash show and hide together.
    trashText_->setVisible(trash.has_value());
    emptyTrash_->setVisible(trash.has_value());
    trashText_->setText(trash ? fromUtf8(*trash) : QString());
    // Stays disabled while an emptying started here waits for its outcome.
    emptyTrash_->setEnabled(!emptying_);
}

void SummaryStep::rebuildFailures() {
    // Failures come from the last outcome, so after an emptying they are the emptying's failures.
    const std::optional<CleanupOutcome>& outcome = context_.bridge.store().lastOutcome.get();
    std::optional<std::string> title = failuresTitle(outcome);
    std::vector<std::string> listed = listedFailures(outcome);
    // When nothing changed, the existing widgets stay, so an open disclosure remains open across
    // refreshes.
    if (title == shownFailuresTitle_ && listed == shownFailures_) return;
    shownFailuresTitle_ = std::move(title);
    shownFailures_ = std::move(listed);
    while (QLayoutItem* item = failureBox_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers are cleared because their widgets were just deleted along with the box's items.
    failuresToggle_ = nullptr;
    failureList_ = nullptr;
    // With no failures the box stays empty and adds no spacing.
    if (!shownFailuresTitle_) return;

    // A disclosure, collapsed at first: the count, then the first paths.
    failuresToggle_ = new QToolButton;
    failuresToggle_->setText(fromUtf8(*shownFailuresTitle_));
    failuresToggle_->setFont(textFont(TextStyle::callout));
    failuresToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    failuresToggle_->setArrowType(Qt::RightArrow);
    // Not checkable: a pressed look would frame the title while open.
    failuresToggle_->setAutoRaise(true);
    auto* list = new QWidget;
    auto* lines = new QVBoxLayout(list);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(3);
    for (const std::string& failure : shownFailures_) {
        auto* line = new ToneLabel(fromUtf8(failure), TextStyle::caption, Tone::tertiary);
        line->setElideMode(Qt::ElideMiddle);
        lines->addWidget(line);
    }
    failureList_ = shortList(list, failureListMaximumHeight);
    // Hidden at first, so the disclosure starts collapsed.
    failureList_->setVisible(false);
    connect(failuresToggle_, &QToolButton::clicked, this, [this] {
        // isVisibleTo(this) reads the list's own shown state relative to this step, so toggling
        // does not depend on whether the step itself is on screen.
        const bool open = !failureList_->isVisibleTo(this);
        failuresToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        failureList_->setVisible(open);
    });
    failureBox_->addWidget(failuresToggle_, 0, Qt::AlignLeft);
    failureBox_->addWidget(failureList_);
    // The spacing is added only after a failure section, which separates it from the buttons.
    failureBox_->addSpacing(12);
}

void SummaryStep::emptyTheTrash() {
    // A press before the outcome arrives does nothing.
    if (emptying_) return;
    emptying_ = true;
    emptyTrash_->setEnabled(false);
    // The store's task holds the store weakly; the outcome comes back through lastOutcome.
    context_.actions->emptyTrash()->trigger();
}

}  // namespace spanwell
