/*
 * Builds the navigation list from SidebarSection::all(): one header item per section, followed by
 * one item per screen, and a private delegate paints both kinds. Each screen item holds its index
 * in allCases<Screen>(). Selection flows outward through choose: a selection change or a click
 * sets the store's screen. Inward, the bridge's screen, scan and duplicates signals run refresh,
 * which writes badges and selection back to the items with the list's signals blocked, so the
 * write-back does not call choose again. The same refresh sets the footer's status text and dot.
 */
#include "app/SidebarView.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/AppActions.h"
#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/SidebarLook.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"
#include "app/components/ActionButton.h"
#include "app/components/StatusDot.h"
#include "app/components/ToneLabel.h"
#include "model/RawValueEnum.h"

namespace spanwell {

namespace {

// Data roles above Qt::UserRole: the screen's index, the badge text, and a flag that marks group
// headers.
enum Role { screenRole = Qt::UserRole + 1, badgeRole, headerRole };

constexpr int rowHeight = 30;
constexpr int headerHeight = 28;
constexpr int symbolSize = 16;

// Screen items store this index rather than the enum; a screen absent from allCases maps to 0.
int screenIndex(Screen screen) {
    constexpr auto screens = allCases<Screen>();
    for (size_t i = 0; i < screens.size(); ++i)
        if (screens[i] == screen) return static_cast<int>(i);
    return 0;
}

// Paints the group headers and the screen rows: a rounded highlight for the
// chosen row, the symbol in the screen's colour, the title and the badge.
class SidebarDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        bool header = index.data(headerRole).toBool();
        // Every header after the first gets 8 extra pixels as a gap above its group; the first
        // header is 28 high at the top of the list.
        int height = header ? headerHeight + (index.row() == 0 ? 0 : 8) : rowHeight;
        return {option.rect.width(), height};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = schemeOf(option.palette);
        const ThemeColors& colors = themeColors(scheme);
        const QRect area = option.rect;
        if (index.data(headerRole).toBool()) {
            QFont font = textFont(TextStyle::caption, QFont::DemiBold);
            painter->setFont(font);
            painter->setPen(colors.textTertiary);
            // Header text is inset 18 from the left, drawn at the bottom 5 above the lower edge,
            // and elided to the remaining width.
            QRect text = area.adjusted(18, 0, -12, -5);
            painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                              QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                            text.width()));
            painter->restore();
            return;
        }
        // The stored index is turned back into a Screen by its position in allCases.
        const Screen screen = allCases<Screen>()[static_cast<size_t>(index.data(screenRole).toInt())];
        // The highlight pill is inset 8 on each side and 1 at the top and bottom, so the
        // highlights of neighbouring rows never touch.
        const QRectF pill = QRectF(area).adjusted(8, 1, -8, -1);
        if (option.state & QStyle::State_Selected) {
            QColor fill = colors.accent;
            // The dark scheme uses twice the accent opacity of the light one: 0.32 against 0.16.
            fill.setAlphaF(scheme == ColorScheme::dark ? 0.32 : 0.16);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(pill, 6, 6);
        } else if (option.state & QStyle::State_MouseOver) {
            QColor fill = colors.textPrimary;
            fill.setAlphaF(0.05);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(pill, 6, 6);
        }
        const SidebarRowLook look = sidebarRowLook(screen);
        const qreal ratio = painter->device()->devicePixelRatioF();
        // The symbol is centred on the row's middle: for a 30-high row at top 0, the centre is 15,
        // so the symbol's top is 15 - 8 + 0.5 = 7.5.
        painter->drawPixmap(QPointF(pill.left() + 10, area.center().y() - symbolSize / 2.0 + 0.5),
                            tintedSymbol(look.symbol, symbolSize, namedColor(look.tint, scheme), ratio));

        // right marks where the title must end: 8 inside the pill, moved left past the badge when
        // one is drawn.
        int right = static_cast<int>(pill.right()) - 8;
        const QString badge = index.data(badgeRole).toString();
        if (!badge.isEmpty()) {
            QFont font = textFont(TextStyle::caption, QFont::DemiBold);
            QFontMetrics metrics(font);
            const int width = metrics.horizontalAdvance(badge) + 12;
            // The capsule is the text width plus 6 on each side, 17 high and centred on the row; a
            // 20-pixel text gives a 32-wide capsule ending at right.
            QRectF capsule(right - width, area.center().y() - 8.5, width, 17);
            QColor fill = colors.textPrimary;
            fill.setAlphaF(scheme == ColorScheme::dark ? 0.12 : 0.08);
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(capsule, 8.5, 8.5);
            painter->setFont(font);
            painter->setPen(colors.textSecondary);
            painter->drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, badge);
            // The title then stops 6 pixels before the capsule.
            right = static_cast<int>(capsule.left()) - 6;
        }
        QFont font = textFont(TextStyle::body);
        painter->setFont(font);
        painter->setPen(colors.textPrimary);
        // The title starts after the symbol, 10 + 16 + 9 = 35 past the pill's left edge.
        QRect text(static_cast<int>(pill.left()) + 10 + symbolSize + 9, area.top(), 0, area.height());
        text.setRight(right);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        text.width()));
        const auto* list = qobject_cast<const QAbstractItemView*>(option.widget);
        // The focus ring is drawn only on the current row while the list has keyboard focus;
        // selection alone does not draw it.
        if (list && list->hasFocus() && list->currentIndex() == index) paintFocusRing(*painter, pill, 6, scheme);
        painter->restore();
    }
};

}  // namespace

SidebarView::SidebarView(const ViewContext& context, QWidget* parent)
    : QWidget(parent),
      context_(context),
      list_(new QListWidget),
      dot_(new StatusDot(6)),
      status_(new ToneLabel(QString(), TextStyle::caption, Tone::secondary)),
      settings_(new ActionButton(controlText("Settings"), ActionButton::Look::plain, "gearshape")) {
    // No frame and no filled background on the list or its viewport, so the sidebar colour from
    // paintEvent shows through.
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMouseTracking(true);
    list_->setItemDelegate(new SidebarDelegate(list_));
    // Rows differ in height (header or screen row, first header or a later one), so uniform item
    // sizes must stay off.
    list_->setUniformItemSizes(false);
    list_->setAccessibleName(localizedText("Sections"));
    for (const SidebarSection& section : SidebarSection::all()) {
        auto* header = new QListWidgetItem(fromUtf8(section.title));
        header->setData(headerRole, true);
        // NoItemFlags keeps headers from being selected, made current or clicked through to a
        // screen.
        header->setFlags(Qt::NoItemFlags);
        list_->addItem(header);
        for (Screen screen : section.screens) {
            auto* row = new QListWidgetItem(fromUtf8(title(screen)));
            row->setData(screenRole, screenIndex(screen));
            // Screen rows can be enabled and selected, with no other flags.
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            list_->addItem(row);
        }
    }
    // Keyboard and mouse selection both arrive here; with single selection, the first selected
    // item is the only one.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = list_->selectedItems();
        if (!selected.isEmpty()) choose(selected.first());
    });
    // A click on the row that is already chosen changes nothing (the store
    // keeps an equal screen silently), so no event goes out for it.
    connect(list_, &QListWidget::itemClicked, this, &SidebarView::choose);

    status_->setElideMode(Qt::ElideRight);
    // The link's symbol stands under the status dot.
    settings_->setHorizontalPadding(0);
    // Bound to the shared settings action, so the link does what the app's Settings command does.
    bindToAction(settings_, context_.actions->settings());

    auto* statusRow = new QHBoxLayout;
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(7);
    statusRow->addWidget(dot_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1);
    auto* footer = new QVBoxLayout;
    footer->setContentsMargins(14, 10, 14, 10);
    footer->setSpacing(6);
    footer->addLayout(statusRow);
    footer->addWidget(settings_, 0, Qt::AlignLeft);

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("sidebarDivider"));
    divider->setFixedHeight(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(0);
    column->addWidget(list_, 1);
    column->addWidget(divider);
    column->addLayout(footer);

    StoreBridge& bridge = context_.bridge;
    // Each of these signals can change a badge, the selection or the footer, so all of them run
    // the same full refresh.
    for (auto signal : {&StoreBridge::screenChanged, &StoreBridge::hasScannedChanged, &StoreBridge::scanStateChanged,
                        &StoreBridge::scanChanged, &StoreBridge::duplicatesChanged})
        connect(&bridge, signal, this, &SidebarView::refresh);
    refresh();
}

// A preferred width of 236; the 600 height is only a hint for the layout.
QSize SidebarView::sizeHint() const { return {236, 600}; }


void SidebarView::choose(QListWidgetItem* item) {
    // A null item and header items are ignored; a screen row sets the store's screen, and refresh,
    // connected to screenChanged, then reselects it.
    if (!item || item->data(headerRole).toBool()) return;
    context_.bridge.store().screen.set(allCases<Screen>()[static_cast<size_t>(item->data(screenRole).toInt())]);
}

QListWidgetItem* SidebarView::rowOf(Screen screen) const {
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        // Headers are skipped by their flag because their screenRole is unset, and an unset
        // QVariant reads as index 0, which would match the first screen.
        if (!item->data(headerRole).toBool() && item->data(screenRole).toInt() == screenIndex(screen)) return item;
    }
    // Null when no screen row matches.
    return nullptr;
}

std::optional<Screen> SidebarView::selectedScreen() const {
    const auto selected = list_->selectedItems();
    // Only screen rows are selectable, so a non-empty selection always holds a screen row.
    if (selected.isEmpty()) return std::nullopt;
    return allCases<Screen>()[static_cast<size_t>(selected.first()->data(screenRole).toInt())];
}

QString SidebarView::badgeOf(Screen screen) const {
    QListWidgetItem* row = rowOf(screen);
    return row ? row->data(badgeRole).toString() : QString();
}

void SidebarView::refresh() {
    const OstrelStore& store = context_.bridge.store();
    {
        // Blocked so that setSelected and setCurrentItem do not emit itemSelectionChanged and call
        // choose while the store's values are written back.
        const QSignalBlocker blocker(list_);
        for (Screen screen : allCases<Screen>()) {
            QListWidgetItem* row = rowOf(screen);
            row->setData(badgeRole, fromUtf8(badgeText(screen, store)));
            const bool chosen = screen == store.screen.get();
            // Every row's selection is set to match the store, which also clears the previously
            // chosen row.
            row->setSelected(chosen);
            // NoUpdate moves the current item, which the focus ring follows, without touching the
            // selection just set.
            if (chosen) list_->setCurrentItem(row, QItemSelectionModel::NoUpdate);
        }
    }
    // One repaint of the viewport after all rows are written, so badges and highlight appear
    // together.
    list_->viewport()->update();
    status_->setText(fromUtf8(statusText(store)));
    // The dot's colour depends on both the scan state and the current scheme.
    dot_->setColor(namedColor(statusDotColor(store.scanState.get()), schemeOf(*this)));
}

void SidebarView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The dot's colour is the scheme's.
    if (event->type() == QEvent::PaletteChange) refresh();
}

void SidebarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const ThemeColors& colors = themeColors(schemeOf(*this));
    // Fills the whole sidebar, including the area behind the transparent list.
    painter.fillRect(rect(), colors.sidebar);
    // The divider above the footer; the hairline along the detail column is
    // the splitter's handle.
    if (auto* divider = findChild<QFrame*>(QStringLiteral("sidebarDivider")))
        painter.fillRect(divider->geometry(), colors.separator);
}

}  // namespace spanwell
