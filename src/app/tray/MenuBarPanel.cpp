/*
 * Builds the tray panel as one fixed-width column: a header with caption, status dot, free-space
 * figure and space bar, then the meter rows, the action buttons and a footer. Every text and value
 * comes from the PanelLook functions: refresh runs on the store's signals, and refreshMeters also
 * runs on each new sample and on a change of the memory setting. The free-space figure and the
 * meter rows are rebuilt only when what fixes their look changes and are otherwise updated in
 * place; a palette change forces a rebuild. The buttons run the shared AppActions commands, and
 * some of them also ask for the main window and close the panel.
 */
#include "app/tray/MenuBarPanel.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/CaptionLabel.h"
#include "app/components/FlushCard.h"
#include "app/components/MeterBar.h"
#include "app/components/MeterRow.h"
#include "app/components/MetricValue.h"
#include "app/components/SegmentedBar.h"
#include "app/components/StatusDot.h"
#include "app/components/ToneLabel.h"
#include "app/settings/SettingReports.h"
#include "app/settings/SettingsLook.h"
#include "model/UserSettings.h"
#include "platform/PlatformWording.h"

namespace spanwell {

namespace {

constexpr int barHeight = 8;
// The least width of the meter names' column; refreshMeters widens it for longer names.
constexpr int meterNameWidth = 104;
constexpr int meterReadoutWidth = 78;
constexpr int actionHeight = 26;

// Installs the column as owner's layout, with the same margin on the left and right and the same
// margin on the top and bottom.
QVBoxLayout* paddedColumn(QWidget* owner, int horizontal, int vertical, int spacing) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(horizontal, vertical, horizontal, vertical);
    column->setSpacing(spacing);
    return column;
}

}  // namespace

PanelActionButton::PanelActionButton(QWidget* parent) : QPushButton(parent) {
    setFont(textFont(TextStyle::body));
    // WA_Hover makes entering and leaving repaint the row; TabFocus lets the keyboard reach it
    // while a click does not take focus.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelActionButton::setRow(const PanelActionRow& row) {
    title_ = fromUtf8(row.title);
    trailing_ = fromUtf8(row.trailing);
    setAccessibleName(title_);
    setAccessibleDescription(trailing_);
    update();
}

void PanelActionButton::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// 330 - 16 = 314: the panel's width less the action column's 8-pixel margins on each side.
QSize PanelActionButton::sizeHint() const { return {MenuBarPanel::panelWidth - 16, actionHeight}; }

void PanelActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    // Hovered or focused rows get an accent fill at 16 % opacity, 28 % while pressed; a disabled
    // row gets none.
    if ((underMouse() || hasFocus()) && isEnabled()) {
        QColor hover = colors.accent;
        hover.setAlphaF(isDown() ? 0.28 : 0.16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    if (hasFocus()) paintFocusRing(painter, QRectF(rect()), 5, schemeOf(*this));
    const QRect inner = rect().adjusted(8, 0, -8, 0);
    QFont caption = textFont(TextStyle::caption);
    // The trailing text is measured in the caption font because it is drawn in that font.
    const int trailingWidth = trailing_.isEmpty() ? 0 : QFontMetrics(caption).horizontalAdvance(trailing_);
    painter.setFont(font());
    painter.setPen(colors.textPrimary);
    // The title gives up the trailing width plus an 8-pixel gap and is elided to fit. Example: 314
    // wide, inner 298, trailing 40 leaves the title 250.
    const QRect titleArea = inner.adjusted(0, 0, trailingWidth ? -(trailingWidth + 8) : 0, 0);
    painter.drawText(titleArea, Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(title_, Qt::ElideRight, titleArea.width()));
    if (trailingWidth) {
        painter.setFont(caption);
        painter.setPen(colors.textTertiary);
        painter.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, trailing_);
    }
}

MenuBarPanel::MenuBarPanel(const ViewContext& context, QWidget* parent) : QWidget(parent), context_(context) {
    setObjectName(QStringLiteral("menuBarPanel"));
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // 1. The header.
    auto* header = new QWidget;
    auto* headerColumn = paddedColumn(header, 16, 12, 0);
    caption_ = new CaptionLabel(QString());
    dot_ = new StatusDot(5);
    status_ = new ToneLabel(QString(), TextStyle::caption2, Tone::tertiary);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(caption_);
    top->addStretch(1);
    auto* live = new QHBoxLayout;
    live->setSpacing(4);
    live->addWidget(dot_, 0, Qt::AlignVCenter);
    live->addWidget(status_);
    top->addLayout(live);
    headerColumn->addLayout(top);
    // Left empty here; refreshHeader adds the free-space figure to it.
    figureRow_ = new QHBoxLayout;
    figureRow_->setContentsMargins(0, 5, 0, 0);
    headerColumn->addLayout(figureRow_);
    // The holder carries the bar and its 10-pixel top gap, so both disappear when there are no
    // segments.
    barHolder_ = new QWidget;
    auto* barColumn = paddedColumn(barHolder_, 0, 0, 0);
    barColumn->setContentsMargins(0, 10, 0, 0);
    // 330 - 32: the header's 16-pixel margins on both sides.
    bar_ = new SegmentedBar(barHeight, panelWidth - 32);
    barColumn->addWidget(bar_);
    headerColumn->addWidget(barHolder_);
    column->addWidget(header);
    column->addWidget(new Divider);

    // 3. The live figures.
    auto* meters = new QWidget;
    meterColumn_ = paddedColumn(meters, 16, 11, 9);
    column->addWidget(meters);
    column->addWidget(new Divider);

    // 5. The actions.
    auto* actions = new QWidget;
    auto* actionColumn = paddedColumn(actions, 8, 8, 2);
    for (PanelAction action :
         {PanelAction::rescan, PanelAction::cleanApproved, PanelAction::emptyTrash, PanelAction::openMain,
          PanelAction::quit}) {
        // A divider separates quit from the other actions.
        if (action == PanelAction::quit) {
            auto* spaced = new QVBoxLayout;
            spaced->setContentsMargins(8, 4, 8, 4);
            spaced->addWidget(new Divider);
            actionColumn->addLayout(spaced);
        }
        auto* button = new PanelActionButton;
        connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
        // refresh looks each row up with at(), so every action that panelActions returns needs a
        // button made here.
        actions_[action] = button;
        actionColumn->addWidget(button);
    }
    column->addWidget(actions);
    column->addWidget(new Divider);

    // 7. The footer.
    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    footer_ = new ToneLabel(QString(), TextStyle::caption, Tone::tertiary);
    footerRow->addWidget(footer_);
    footerRow->addStretch(1);
    footerRow->addWidget(
        new ToneLabel(fromUtf8(linuxWording("\u2325\u2318S")), TextStyle::caption, Tone::tertiary));
    column->addWidget(footer);

    StoreBridge& bridge = context_.bridge;
    // Each of these store signals leads to a full refresh.
    for (auto signal : {&StoreBridge::hasScannedChanged, &StoreBridge::scanStateChanged, &StoreBridge::scanChanged,
                        &StoreBridge::planChanged, &StoreBridge::selectedPlanItemsChanged})
        connect(&bridge, signal, this, &MenuBarPanel::refresh);
    connect(&bridge, &StoreBridge::sampleChanged, this, &MenuBarPanel::refreshMeters);
    // The watcher is parented to the panel and reacts only to the memory meter's setting.
    new SettingsWatcher(
        context_.settings, [this](const std::string& key) { if (key == setting::menuBarMemory.key) refreshMeters(); }, this);
    // Fills every text at once, so the panel never shows empty labels.
    refresh();
}

void MenuBarPanel::refresh() {
    const OstrelStore& store = context_.bridge.store();
    refreshHeader();
    refreshMeters();
    const bool scanning = store.scanState->isRunning();
    // The rows come in the same order as the buttons, and each row replaces its button's texts.
    for (const PanelActionRow& row : panelActions(scanning, store.selectedPlanBytes(), store.scan->trashBytes))
        actions_.at(row.action)->setRow(row);
    footer_->setText(fromUtf8(panelStatusText(store.hasScanned.get(), store.scan->scannedAt)));
}

void MenuBarPanel::refreshHeader() {
    const OstrelStore& store = context_.bridge.store();
    const bool scanning = store.scanState->isRunning();
    const PanelHeader header = panelHeader(store.hasScanned.get(), scanning, store.scan->volume);
    caption_->setText(captionText(fromUtf8(header.caption)));
    status_->setText(fromUtf8(header.statusText));
    dot_->setColor(namedColor(header.statusColor, schemeOf(*this)));
    // A new figure is made when none is shown yet or when the header differs in any field from the
    // one shown.
    if (!shownHeader_ || *shownHeader_ != header || !free_) {
        // The figure is made anew: its colour and its share text are fixed when it is made.
        delete free_;
        const std::optional<QColor> tint =
            header.freeIsLow ? std::optional<QColor>(namedColor(NamedColor::red, schemeOf(*this))) : std::nullopt;
        free_ = new MetricValue(fromUtf8(header.freeText), fromUtf8(header.shareText.value_or("")), 24, tint);
        free_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        figureRow_->addWidget(free_);
        shownHeader_ = header;
    }
    const std::vector<SpaceSegment> segments = spaceSegments(store.hasScanned.get(), *store.scan);
    // With no scan or no categories the list is empty and the bar is hidden.
    barHolder_->setVisible(!segments.empty());
    bar_->setSegments(barSegments(segments));
}

void MenuBarPanel::setSampleSource(std::function<SystemSample()> source) {
    sampleSource_ = std::move(source);
    refreshMeters();
}

void MenuBarPanel::refreshMeters() {
    const LiveMonitor* monitor = context_.bridge.monitor();
    // A set source comes first, then the live monitor; with neither, a zero sample gives empty
    // meters.
    const SystemSample sample =
        sampleSource_ ? sampleSource_() : monitor ? monitor->sample().get() : SystemSample::zero();
    const std::vector<LiveMeter> wanted = liveMeters(sample, context_.settings.get(setting::menuBarMemory));
    // Rows count as the same when their names and tints match in order; a change of fraction or
    // readout alone leaves the rows in place.
    const bool sameRows = wanted.size() == shownMeters_.size() &&
                          std::equal(wanted.begin(), wanted.end(), shownMeters_.begin(),
                                     [](const LiveMeter& a, const LiveMeter& b) { return a.name == b.name && a.tint == b.tint; });
    if (!sameRows) {
        // Deleting a row also takes it out of meterColumn_.
        for (MeterRow* row : meters_) delete row;
        meters_.clear();
        // The names' column is 104 wide, or as wide as the longest name in
        // this desktop's font, so that no name is cut.
        const QFontMetrics metrics(textFont(TextStyle::callout));
        int nameWidth = meterNameWidth;
        for (const LiveMeter& meter : wanted)
            nameWidth = std::max(nameWidth, metrics.horizontalAdvance(fromUtf8(meter.name)) + 2);
        for (const LiveMeter& meter : wanted) {
            auto* row = new MeterRow(fromUtf8(meter.name), meter.fraction, fromUtf8(meter.readout),
                                     namedColor(meter.tint, schemeOf(*this)), nameWidth, meterReadoutWidth);
            meterColumn_->addWidget(row);
            meters_.push_back(row);
        }
    } else {
        for (size_t i = 0; i < wanted.size(); ++i) {
            meters_[i]->bar()->setValue(wanted[i].fraction);
            meters_[i]->readoutLabel()->setText(fromUtf8(wanted[i].readout));
        }
    }
    // Remembered so that the next sample can be compared with it.
    shownMeters_ = wanted;
}

void MenuBarPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The tinted parts are made again in the new scheme's colours.
    shownHeader_.reset();
    shownMeters_.clear();
    refresh();
}

QColor MenuBarPanel::freeSpaceColor() const {
    // Follows the header now shown, so it agrees with the figure on screen.
    if (shownHeader_ && shownHeader_->freeIsLow) return namedColor(NamedColor::red, schemeOf(*this));
    return toneColor(Tone::primary, palette());
}

// The rows run the application's shared commands, which decide what may
// happen now as they do from the menus.
void MenuBarPanel::act(PanelAction action) {
    const AppActions& commands = *context_.actions;
    switch (action) {
    // Rescanning and cleaning are followed in the main window, so the panel hands over to it.
    case PanelAction::rescan:
        commands.rescan()->trigger();
        openMainWindow();
        break;
    case PanelAction::cleanApproved:
        commands.cleanApproved()->trigger();
        openMainWindow();
        break;
    case PanelAction::emptyTrash:
        // The panel stays open; the store's own task does the work.
        commands.emptyTrash()->trigger();
        break;
    case PanelAction::openMain: openMainWindow(); break;
    case PanelAction::quit: commands.quit()->trigger(); break;
    }
}

void MenuBarPanel::openMainWindow() {
    // The signal goes out before the panel closes, so the main window is raised first.
    emit openMainWindowRequested();
    close();
}

}  // namespace spanwell
