/*
 * Builds the snapshots and volumes screen: a flush card whose header holds the snapshot count and
 * the thin button, a list of snapshot rows with an optional footnote, then a grid of volume cards.
 * The constructor lays everything out once and connects the bridge's scan and search signals to
 * the two refresh methods, then calls both so the screen is filled before any signal arrives.
 * refreshSnapshots rebuilds every row from the store's filtered snapshots, while the count and the
 * button follow all snapshots of the scan. refreshVolumes replaces every card. listTexts and
 * volumeCards read back what the refreshes built.
 */
#include "screens/overview/SnapshotsView.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/AdaptiveGrid.h"
#include "app/components/CaptionLabel.h"
#include "app/components/CardHeader.h"
#include "app/components/FlushCard.h"
#include "app/components/MetricValue.h"
#include "app/components/Pill.h"
#include "app/components/ScreenScroll.h"
#include "app/components/ToneLabel.h"
#include "app/desktop/DesktopServices.h"
#include "model/Formatters.h"
#include "screens/overview/SnapshotsLook.h"
#include "screens/overview/VolumeCard.h"

namespace spanwell {

namespace {


// The round mark before a snapshot: green while it is kept, else quiet.
class SnapshotDot : public QWidget {
public:
    // The fixed 7 by 7 size keeps the layout from stretching the dot, so it stays round.
    explicit SnapshotDot(bool recent) : recent_(recent) { setFixedSize(7, 7); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is resolved at each paint, so a scheme change repaints the dot in the current
        // green or tertiary tone without rebuilding the row.
        painter.setBrush(recent_ ? namedColor(NamedColor::green, schemeOf(*this)) : toneColor(Tone::tertiary, palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool recent_;
};

// One snapshot: its mark, name, date and whether thinning keeps it.
QWidget* snapshotRow(const Snapshot& snapshot, Date now, ColorScheme scheme) {
    // Every row of one refresh is judged against the same `now`, so two rows with equal dates
    // never disagree about being kept.
    const SnapshotRowLook look = snapshotRowLook(snapshot, now);
    auto* row = new QWidget;
    // listTexts uses this object name to tell a snapshot row apart from dividers and from the
    // empty-list label.
    row->setObjectName(QStringLiteral("snapshotRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(12);
    layout->addWidget(new SnapshotDot(look.recent), 0, Qt::AlignVCenter);
    auto* name = new ToneLabel(fromUtf8(displayText(snapshot.name)), TextStyle::callout, Tone::secondary);
    // A fixed-width font at the callout's pixel size lines up the snapshot names without changing
    // the row's height.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(name->font().pixelSize());
    name->setFont(mono);
    // Middle elision keeps both the start and the end of a long name visible.
    name->setElideMode(Qt::ElideMiddle);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(name, 1);
    layout->addWidget(new ToneLabel(fromUtf8(snapshot.dateText()), TextStyle::callout, Tone::tertiary));
    auto* pillFrame = new QWidget;
    // The fixed-width frame, with its leading stretch, right-aligns pills of different widths
    // ("Keep" and "Removable") so the date column does not shift from row to row.
    pillFrame->setFixedWidth(92);
    auto* pillLayout = new QHBoxLayout(pillFrame);
    pillLayout->setContentsMargins(0, 0, 0, 0);
    pillLayout->addStretch(1);
    pillLayout->addWidget(new Pill(fromUtf8(look.pill), namedColor(look.pillTint, scheme)));
    layout->addWidget(pillFrame);
    return row;
}

}  // namespace

SnapshotsView::SnapshotsView(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      count_(new MetricValue(QString(), QString(), 20)),
      thin_(new ActionButton(controlText("Thin to Last 24 h"), ActionButton::Look::prominent)),
      rows_(new QVBoxLayout),
      volumes_(new AdaptiveGrid(320, std::nullopt, 12, 12)) {
    auto* scroll = new ScreenScroll;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    auto* snapshots = new FlushCard;
    auto* accessory = new QWidget;
    auto* accessoryRow = new QHBoxLayout(accessory);
    accessoryRow->setContentsMargins(0, 0, 0, 0);
    accessoryRow->setSpacing(14);
    auto* counted = new QVBoxLayout;
    counted->setSpacing(0);
    counted->addWidget(count_, 0, Qt::AlignRight);
    counted->addWidget(new ToneLabel(localizedText("snapshots"), TextStyle::caption, Tone::tertiary), 0, Qt::AlignRight);
    accessoryRow->addLayout(counted);
    accessoryRow->addWidget(thin_, 0, Qt::AlignVCenter);
    // The button does not remove anything here; it only asks the store to prepare a cleanup.
    connect(thin_, &QPushButton::clicked, this, [this] { context_.bridge.store().prepareCleanup(); });
    auto* header = new CardHeader(localizedText("Local Time Machine snapshots"),
                                  localizedText("macOS keeps these on the internal disk. Backups on external drives "
                                                "are unaffected."),
                                  accessory);
    header->setContentsMargins(18, 15, 18, 13);
    snapshots->addWidget(header);
    snapshots->addDivider();
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    snapshots->contentLayout()->addLayout(rows_);
    // The footnote is decided once, at construction; refreshes never add or remove it, so
    // footnote_ stays null when thinning is not possible.
    if (const std::optional<std::string> note = thinningFootnote(context_.bridge.store().canThinSnapshots())) {
        footnote_ = new ToneLabel(fromUtf8(*note), TextStyle::caption, Tone::tertiary);
        footnote_->setWordWrap(true);
        footnote_->setContentsMargins(18, 12, 18, 12);
        snapshots->addWidget(footnote_);
    }
    scroll->addSection(snapshots);

    auto* mounted = new CaptionLabel(localizedText("Mounted volumes"));
    mounted->setContentsMargins(0, 4, 0, 0);
    scroll->addSection(mounted);
    scroll->addSection(volumes_);

    StoreBridge& bridge = context_.bridge;
    // A scan change touches both the list and the volumes, but a search change only the list,
    // because volumes are not filtered.
    connect(&bridge, &StoreBridge::scanChanged, this, &SnapshotsView::refreshSnapshots);
    connect(&bridge, &StoreBridge::scanChanged, this, &SnapshotsView::refreshVolumes);
    connect(&bridge, &StoreBridge::searchTextChanged, this, &SnapshotsView::refreshSnapshots);
    // Fills both sections now, so the screen is complete before the first signal.
    refreshSnapshots();
    refreshVolumes();
}

void SnapshotsView::refreshSnapshots() {
    const OstrelStore& store = context_.bridge.store();
    // The count and the thin button follow every snapshot of the scan, not the filtered ones, so
    // typing a search never changes the header.
    const std::vector<Snapshot>& all = store.scan->snapshots;
    count_->setValue(fromUtf8(snapshotCountText(all.size())));
    thin_->setEnabled(!all.empty());

    // takeAt only detaches the layout item, so the widget (a row, a divider or the empty label) is
    // deleted explicitly; the loop ends when takeAt returns null.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::vector<Snapshot> shown = store.filteredSnapshots();
    if (shown.empty()) {
        // Passing !all.empty() chooses between "there are none at all" and "the search leaves
        // none".
        auto* none = new ToneLabel(fromUtf8(emptySnapshotListText(!all.empty())), TextStyle::callout, Tone::secondary);
        none->setObjectName(QStringLiteral("emptyList"));
        none->setWordWrap(true);
        none->setContentsMargins(18, 18, 18, 18);
        rows_->addWidget(none);
        // The empty label gets no divider after it.
        return;
    }
    const Date now = Date::now();
    const ColorScheme scheme = schemeOf(*this);
    for (const Snapshot& snapshot : shown) {
        rows_->addWidget(snapshotRow(snapshot, now, scheme));
        // A divider follows each row, including the last one.
        rows_->addWidget(new Divider);
    }
}

void SnapshotsView::refreshVolumes() {
    // volumeCards returns the grid's direct children, so each old card is deleted before the new
    // cards are added and no card shows twice.
    for (VolumeCard* card : volumeCards()) delete card;
    for (const VolumeInfo& volume : context_.bridge.store().scan->volumes)
        volumes_->addWidget(new VolumeCard(volume, context_.desktop.revealer.get()));
}

QString SnapshotsView::countText() const { return count_->value(); }

QStringList SnapshotsView::listTexts() const {
    QStringList texts;
    for (int i = 0; i < rows_->count(); ++i) {
        QWidget* widget = rows_->itemAt(i)->widget();
        if (!widget) continue;
        // The empty-list label is itself a ToneLabel; a row is a plain widget whose first
        // ToneLabel child is the name, because the name label is created before the date label;
        // dividers match neither test and are skipped.
        if (auto* label = qobject_cast<ToneLabel*>(widget)) texts << label->text();
        else if (widget->objectName() == QLatin1String("snapshotRow"))
            texts << widget->findChildren<ToneLabel*>().value(0)->text();
    }
    return texts;
}

QList<VolumeCard*> SnapshotsView::volumeCards() const {
    return volumes_->findChildren<VolumeCard*>(Qt::FindDirectChildrenOnly);
}

}  // namespace spanwell
