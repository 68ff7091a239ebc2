/*
 * Builds the detail column: a header with title, subtitle, appearance picker, Rescan/Stop and
 * search, then a stacked area, then a progress bar. Any relevant StoreBridge signal triggers one
 * refresh that rereads the whole store. The stacked area holds the placeholder until a scan
 * exists, then one screen view made by the ScreenTable. Before the first result, prepareScreen may
 * build the current screen's view early, and showScreen reuses it when the screen still matches.
 */
#include "app/DetailView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/DetailLook.h"
#include "app/ScanPlaceholder.h"
#include "app/ScanProgressBar.h"
#include "app/ScreenTable.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/ToolbarSearchField.h"
#include "app/components/ActionButton.h"
#include "app/components/SegmentedControl.h"
#include "app/components/ToneLabel.h"
#include "model/RawValueEnum.h"

namespace spanwell {

namespace {
constexpr int headerHeight = 58;
}

DetailView::DetailView(const ViewContext& context, const ScreenTable& screens, QWidget* parent)
    : QWidget(parent),
      context_(context),
      screens_(screens),
      content_(new QStackedLayout),
      placeholder_(new ScanPlaceholder(context)),
      progressBar_(new ScanProgressBar) {
    // The header is built first because it assigns the labels, picker and buttons that refresh
    // reads at the end of this constructor.
    header_ = buildHeader();
    content_->addWidget(placeholder_);
    progressBar_->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addLayout(content_, 1);
    column->addWidget(progressBar_);

    StoreBridge& bridge = context_.bridge;
    // Each of these signals leads to the same full refresh, so a new store value shown here needs
    // its signal added to this list.
    for (auto signal : {&StoreBridge::hasScannedChanged, &StoreBridge::screenChanged,
                        &StoreBridge::isShowingSnapshotChanged, &StoreBridge::scanStateChanged,
                        &StoreBridge::scanChanged, &StoreBridge::appearanceChanged,
                        &StoreBridge::searchTextChanged})
        connect(&bridge, signal, this, &DetailView::refresh);
    refresh();
}

QWidget* DetailView::buildHeader() {
    auto* header = new QWidget;
    header->setFixedHeight(headerHeight);
    title_ = new ToneLabel(QString(), TextStyle::title3);
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    title_->setElideMode(Qt::ElideRight);
    subtitle_ = new ToneLabel(QString(), TextStyle::caption, Tone::secondary);
    subtitle_->setElideMode(Qt::ElideMiddle);
    // The titles give way first when the window is narrow.
    for (ToneLabel* label : {title_, subtitle_}) label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The segment order must follow the AppearancePreference case order. The handler below indexes
    // allCases by segment, and refresh sets the index from the enum's integer value.
    appearance_ = new SegmentedControl({localizedText("System"), localizedText("Light"), localizedText("Dark")});
    appearance_->setFixedWidth(190);
    appearance_->setAccessibleName(localizedText("Appearance"));
    connect(appearance_, &SegmentedControl::activated, this, [this](int index) {
        context_.bridge.store().appearance.set(allCases<AppearancePreference>()[static_cast<size_t>(index)]);
    });

    rescan_ = new ActionButton(controlText("Rescan"), ActionButton::Look::prominent, "arrow.clockwise");
    stop_ = new ActionButton(controlText("Stop"), ActionButton::Look::plain, "stop.fill");
    bindToAction(rescan_, context_.actions->rescan());
    bindToAction(stop_, context_.actions->stopScan());
    // Called once both buttons exist; it is called again on font changes because their size hints
    // depend on the font.
    fitScanButtons();

    search_ = new ToolbarSearchField(context_.bridge);

    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(1);
    titles->addStretch(1);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    titles->addStretch(1);

    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 16, 1);
    row->setSpacing(12);
    row->addLayout(titles, 1);
    row->addWidget(appearance_, 0, Qt::AlignVCenter);
    row->addWidget(rescan_, 0, Qt::AlignVCenter);
    row->addWidget(stop_, 0, Qt::AlignVCenter);
    row->addWidget(search_, 0, Qt::AlignVCenter);
    return header;
}

// Rescan and Stop take each other's place: one width that fits both, so
// that nothing beside them moves when they swap.
void DetailView::fitScanButtons() {
    const int width = std::max(rescan_->sizeHint().width(), stop_->sizeHint().width());
    rescan_->setFixedWidth(width);
    stop_->setFixedWidth(width);
}

void DetailView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The rescan_ check skips font changes that arrive before buildHeader has created the buttons.
    if (event->type() == QEvent::FontChange && rescan_) fitScanButtons();
}

QString DetailView::title() const { return title_->text(); }
QString DetailView::subtitle() const { return subtitle_->text(); }
bool DetailView::showsPlaceholder() const { return content_->currentWidget() == placeholder_; }

std::optional<Screen> DetailView::shownScreen() const {
    return showsPlaceholder() ? std::nullopt : shownScreen_;
}

void DetailView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    const QString title = fromUtf8(spanwell::title(store.screen.get()));
    // The signal fires only on an actual change, so the window title is not reset on every
    // refresh.
    if (title_->text() != title) {
        title_->setText(title);
        emit titleChanged(title);
    }
    subtitle_->setText(fromUtf8(scanSubtitle(store)));
    appearance_->setCurrentIndex(static_cast<int>(store.appearance.get()));

    // Only one of the two buttons is visible at a time; both keep the same fixed width, so the
    // header does not shift when they swap.
    const bool running = scanAction(store.scanState.get()) == ScanAction::stop;
    rescan_->setVisible(!running);
    stop_->setVisible(running);

    if (!store.hasScanned.get()) {
        content_->setCurrentWidget(placeholder_);
        search_->hide();  // the search belongs to the screens
    } else {
        // A new view is made only when the chosen screen changes or none exists yet, so refreshes
        // while the same screen is shown keep its view state.
        if (shownScreen_ != store.screen.get() || !screenView_) showScreen(store.screen.get());
        content_->setCurrentWidget(screenView_);
        search_->refresh(store.screen.get());
    }

    // This returns null before the first result, so the placeholder alone shows progress then.
    if (const ScanProgress* progress = bottomBarProgress(store)) {
        progressBar_->setProgress(*progress);
        progressBar_->show();
    } else {
        progressBar_->hide();
    }
}

void DetailView::prepareScreen() {
    const OstrelStore& store = context_.bridge.store();
    // This does nothing once a result exists, a view is shown, or one is already prepared, so
    // repeated calls build at most one hidden view.
    if (store.hasScanned.get() || screenView_ || prepared_) return;
    prepared_ = screens_.makeScreen(store.screen.get(), context_);
    preparedScreen_ = store.screen.get();
    content_->addWidget(prepared_);  // hidden: the placeholder stays the current page
}

void DetailView::showScreen(Screen screen) {
    // A screen is made anew each time it is shown: its own view state (sort
    // orders) starts again. One made ahead was never shown.
    QWidget* view = prepared_ && preparedScreen_ == screen ? prepared_ : screens_.makeScreen(screen, context_);
    // A prepared view for a different screen is discarded, so at most one hidden view waits in the
    // stack.
    if (prepared_ && prepared_ != view) {
        content_->removeWidget(prepared_);
        prepared_->deleteLater();
    }
    prepared_ = nullptr;
    if (screenView_) {
        content_->removeWidget(screenView_);
        // deleteLater rather than delete, since the old view may still be inside one of its own
        // event handlers when the screen switches.
        screenView_->deleteLater();
    }
    screenView_ = view;
    shownScreen_ = screen;
    // A reused prepared view is already in the stack from prepareScreen, so adding it again is
    // skipped.
    if (content_->indexOf(screenView_) < 0) content_->addWidget(screenView_);
}

void DetailView::paintEvent(QPaintEvent*) {
    // Only the first paint schedules preparation. The zero-delay timer runs it in a later turn of
    // the event loop, after this picture is on screen.
    if (!painted_) {
        painted_ = true;
        // After this paint: the first picture does not wait for a screen it does not show.
        if (!context_.bridge.store().hasScanned.get()) QTimer::singleShot(0, this, &DetailView::prepareScreen);
    }
    QPainter painter(this);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    painter.fillRect(rect(), colors.window);
    // This draws a one-pixel separator along the header's bottom edge, across the full width.
    painter.fillRect(QRect(0, header_->geometry().bottom(), width(), 1), colors.separator);
}

}  // namespace spanwell
