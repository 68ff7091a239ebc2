/*
 * Shows the browse path as a row of clickable folder crumbs with chevrons, an ellipsis where
 * middle crumbs are left out, then the files text and an inspector toggle. setCrumbs stores the
 * path; rebuild measures every crumb with the same fonts the buttons use, asks fittingCrumbs which
 * indexes fit crumbsRoom, and makes widgets for those alone. rebuild runs again when the trail's
 * width changes or the palette changes. A crumb press emits crumbPressed with that crumb's id. The
 * toggle's clicks emit inspectorToggled, while setInspectorShown sets it without emitting.
 */
#include "screens/cleanup/browse/BreadcrumbBar.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <cmath>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

namespace {

constexpr int barHeight = 34;
constexpr int sideInset = 16;
constexpr int crumbSpacing = 2;
constexpr int chevronSize = 10;
constexpr int spacerMinimum = 12;
// Horizontal padding on each side of a crumb's text, counted both in sizeHint and in rebuild's
// width estimates.
constexpr int crumbPadding = 3;

// A crumb: its folder's name in the link colour, semibold for the selection,
// underlined while the pointer is over it.
class CrumbButton : public QAbstractButton {
public:
    CrumbButton(const QString& name, bool current, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setText(name);
        // Same font choice as crumbMetrics, so rebuild's estimates match the buttons' real widths.
        setFont(textFont(TextStyle::body, current ? QFont::DemiBold : QFont::Normal));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // Tab focus only, so a click does not move keyboard focus to the crumb.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        // Rounded up: the name is cut only when the bar has no room for it.
        const int textWidth = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text())));
        // For example, a text advance of 52.3 gives 53 + 6 + 1 = 60 px wide.
        return {textWidth + 2 * crumbPadding + 1, fontMetrics().height() + 4};
    }
    // Lets the layout squeeze a crumb down to its padding; paintEvent then elides the name.
    QSize minimumSizeHint() const override { return {2 * crumbPadding, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont shown = font();
        // WA_Hover makes the pointer's entry and exit repaint, so the underline follows it.
        shown.setUnderline(underMouse());
        painter.setFont(shown);
        painter.setPen(palette().color(QPalette::Link));
        const QRect area = rect().adjusted(crumbPadding, 0, -crumbPadding, 0);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
        if (hasFocus()) paintFocusRing(painter, QRectF(rect()), 4, schemeOf(*this));
    }
};

// A fresh label each time, since every slot in the layout needs its own widget; the pixmap uses
// the bar's scheme and pixel ratio.
QLabel* chevron(const QWidget& bar) {
    auto* label = new QLabel;
    label->setPixmap(tintedSymbol("chevron.right", chevronSize, themeColors(schemeOf(bar)).textTertiary,
                                  bar.devicePixelRatioF()));
    label->setFixedSize(chevronSize, chevronSize);
    return label;
}

QFontMetricsF crumbMetrics(bool current) {
    return QFontMetricsF(textFont(TextStyle::body, current ? QFont::DemiBold : QFont::Normal));
}

}  // namespace

BreadcrumbBar::BreadcrumbBar(QWidget* parent)
    : QWidget(parent),
      trail_(new QWidget),
      trailLayout_(new QHBoxLayout(trail_)),
      files_(new ToneLabel(QString(), TextStyle::caption, Tone::tertiary)) {
    setFixedHeight(barHeight);
    trailLayout_->setContentsMargins(0, 0, 0, 0);
    trailLayout_->setSpacing(crumbSpacing);
    // Ignored width means the trail takes its width from the row's stretch and never from its
    // crumbs; rebuild fits the crumbs to whatever width it gets.
    trail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    trail_->installEventFilter(this);

    auto* inspector = new QToolButton;
    inspector->setIconSize(QSize(16, 16));
    inspector->setText(controlText("Inspector"));
    inspector->setToolTip(localizedText("Inspector"));
    inspector->setAccessibleName(localizedText("Inspector"));
    inspector->setCheckable(true);
    inspector->setAutoRaise(true);
    inspector->setCursor(Qt::PointingHandCursor);
    inspector_ = inspector;
    connect(inspector_, &QAbstractButton::clicked, this, &BreadcrumbBar::inspectorToggled);
    // The icon is tinted now and again on each palette change.
    tintSwitch();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(sideInset, 0, sideInset - 6, 0);
    row->setSpacing(0);
    row->addWidget(trail_, 1);
    row->addSpacing(spacerMinimum);
    row->addWidget(files_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(inspector_, 0, Qt::AlignVCenter);
}

void BreadcrumbBar::setCrumbs(std::vector<Crumb> crumbs) {
    // An unchanged path skips the rebuild.
    if (crumbs == crumbs_) return;
    crumbs_ = std::move(crumbs);
    rebuild();
}

void BreadcrumbBar::setFilesText(const QString& text) { files_->setText(text); }

QString BreadcrumbBar::filesText() const { return files_->text(); }

void BreadcrumbBar::setInspectorShown(bool shown) {
    // Only sets the checked state; inspectorToggled comes from clicks alone.
    const QSignalBlocker blocker(inspector_);
    inspector_->setChecked(shown);
}

// Maps a path index to its button through shown_; for example, with shown_ {0, 5, 6}, index 5
// gives buttons_[1] and index 3 gives null.
QAbstractButton* BreadcrumbBar::crumbButton(size_t index) const {
    for (size_t i = 0; i < shown_.size(); ++i)
        if (shown_[i] == index) return buttons_[i];
    return nullptr;
}

// Zero width lets the bar shrink freely; the crumbs adapt in rebuild.
QSize BreadcrumbBar::minimumSizeHint() const { return {0, barHeight}; }

double BreadcrumbBar::crumbsRoom() const {
    // Before the trail has a width, it is estimated from the bar: 800 px gives 800 - 32 - 160 =
    // 608, never below zero.
    return trail_->width() > 0 ? trail_->width() : std::max(0, width() - 2 * sideInset - 160);
}

bool BreadcrumbBar::eventFilter(QObject* watched, QEvent* event) {
    // The crumbs that fit are chosen again when the room for them changes.
    if (watched == trail_ && event->type() == QEvent::Resize && trail_->width() != builtForWidth_) rebuild();
    return QWidget::eventFilter(watched, event);
}

void BreadcrumbBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The chevrons and the switch's symbol are tinted pixmaps: they are drawn
    // again in the new scheme.
    if (event->type() == QEvent::PaletteChange) {
        tintSwitch();
        rebuild();
    }
}

void BreadcrumbBar::tintSwitch() {
    inspector_->setIcon(tintedSymbolIcon("sidebar.trailing", themeColors(schemeOf(*this)).textSecondary));
}

void BreadcrumbBar::rebuild() {
    const QFontMetricsF regular = crumbMetrics(false);
    const QFontMetricsF current = crumbMetrics(true);
    std::vector<double> widths;
    widths.reserve(crumbs_.size());
    for (size_t i = 0; i < crumbs_.size(); ++i) {
        const QFontMetricsF& metrics = crumbs_[i].current ? current : regular;
        double width = metrics.horizontalAdvance(fromUtf8(crumbs_[i].name)) + 2 * crumbPadding;
        // Every crumb after the first also carries its chevron and two spacings: a 40 px name
        // gives 46, or 60 if it is not the first.
        if (i > 0) width += chevronSize + 2 * crumbSpacing;
        widths.push_back(width);
    }
    // The ellipsis costs its glyph, its own chevron and four spacings.
    const double ellipsisWidth = regular.horizontalAdvance(QStringLiteral("…")) + chevronSize + 4 * crumbSpacing;
    // fittingCrumbs gives the path indexes to show, in order.
    std::vector<size_t> shown = fittingCrumbs(widths, ellipsisWidth, crumbsRoom());
    // Recorded before the widgets change, so the event filter can tell which width this set was
    // fitted to.
    builtForWidth_ = trail_->width();

    // The old crumbs go after this turn, never here: a crumb being shown
    // activates the layouts above it, which resize the trail, which rebuilds
    // the crumbs while that crumb's own show is still on the stack.
    while (QLayoutItem* item = trailLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    buttons_.clear();
    shown_ = std::move(shown);
    for (size_t k = 0; k < shown_.size(); ++k) {
        const size_t i = shown_[k];
        if (k > 0) {
            // A jump between shown indexes means crumbs were left out: for shown {0, 4, 5}, crumb
            // 4 gets a chevron, the ellipsis and a second chevron before it.
            if (shown_[k - 1] + 1 != i) {
                trailLayout_->addWidget(chevron(*this), 0, Qt::AlignVCenter);
                auto* gap = new ToneLabel(QStringLiteral("…"), TextStyle::body, Tone::tertiary);
                trailLayout_->addWidget(gap, 0, Qt::AlignVCenter);
            }
            trailLayout_->addWidget(chevron(*this), 0, Qt::AlignVCenter);
        }
        auto* button = new CrumbButton(fromUtf8(crumbs_[i].name), crumbs_[i].current);
        // The id is copied into the handler, so a press still reports it after crumbs_ is
        // replaced.
        const std::string id = crumbs_[i].id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { emit crumbPressed(id); });
        trailLayout_->addWidget(button, 0, Qt::AlignVCenter);
        buttons_.push_back(button);
    }
    // Keeps the crumbs packed to the left.
    trailLayout_->addStretch(1);
    // Placed now, not at the next turn: the crumbs never show at a stale size.
    trailLayout_->activate();
}

}  // namespace spanwell
