/*
 * Provides the parts of a settings form: a painted switch, a titled switch row, a
 * label-and-control row, a card section and a scrolling page. A section wraps each row in a named
 * holder that carries the row's padding and the hairline above it, so setRowVisible can hide a row
 * and its divider together by walking up to that holder. A page keeps a stretch at the end of its
 * column and inserts sections before it, so sections stay packed at the top.
 */
#include "app/settings/SettingsForm.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/components/FlushCard.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

namespace {
constexpr int switchWidth = 34;
constexpr int switchHeight = 20;
constexpr int knobInset = 2;
constexpr int rowHorizontalPadding = 12;
constexpr int rowVerticalPadding = 8;
}  // namespace

SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchButton::sizeHint() const { return {switchWidth, switchHeight}; }

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = schemeOf(*this);
    const ThemeColors& colors = themeColors(scheme);
    // The track is centred vertically when the widget is taller than the track: at a height of 24
    // it starts at y = 2.
    const QRectF track = QRectF(0, 0, switchWidth, switchHeight).translated(0, (height() - switchHeight) / 2.0);
    // Off, the track is a step darker than the meters' track, so that it
    // stands out on a card.
    QColor fill = isChecked() ? colors.accent
                              : (scheme == ColorScheme::dark ? colors.track.lighter(125) : colors.separator.darker(106));
    // Disabled, the same fill is drawn at half opacity.
    if (!isEnabled()) fill.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, switchHeight / 2.0, switchHeight / 2.0);
    if (hasFocus()) paintFocusRing(painter, track, switchHeight / 2.0, scheme);
    // Knob diameter: 20 − 2 × 2 = 16.
    const qreal knob = switchHeight - 2 * knobInset;
    // On, the knob starts at 34 − 2 − 16 = 16; off, at 2, so it sits inside the rounded ends with
    // a 2-pixel inset.
    const qreal x = isChecked() ? track.right() - knobInset - knob : track.left() + knobInset;
    const QRectF knobRect(x, track.top() + knobInset, knob, knob);
    // A faint edge keeps the white knob apart from a light track.
    painter.setPen(QPen(QColor(0, 0, 0, scheme == ColorScheme::dark ? 60 : 35), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}

SettingToggle::SettingToggle(const QString& title, const QString& note, QWidget* parent)
    : QWidget(parent),
      switch_(new SwitchButton),
      title_(new ToneLabel(title, TextStyle::body)),
      note_(new ToneLabel(note, TextStyle::caption, Tone::secondary)) {
    note_->setWordWrap(true);
    switch_->setAccessibleName(title);
    switch_->setAccessibleDescription(note);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(note_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addLayout(texts, 1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    // Forwards clicked rather than QAbstractButton::toggled, so only a person's action emits;
    // programmatic setChecked calls do not.
    connect(switch_, &QAbstractButton::clicked, this, &SettingToggle::toggled);
}

void SettingToggle::setShownState(bool on) {
    // Blocks the switch's own signals as well, so showing a state emits nothing from the switch or
    // this row.
    QSignalBlocker quiet(switch_);
    switch_->setChecked(on);
}

FormRow::FormRow(const QString& label, QWidget* control, QWidget* parent)
    : QWidget(parent), label_(new ToneLabel(label, TextStyle::body)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    row->addWidget(label_);
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    // A name the control already has is kept; otherwise the row's label names it.
    if (control->accessibleName().isEmpty()) control->setAccessibleName(label);
}

FormSection::FormSection(const std::optional<QString>& header, const std::optional<QString>& footer,
                         QWidget* parent)
    : QWidget(parent), card_(new FlushCard) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (header) {
        header_ = new ToneLabel(*header, TextStyle::headline);
        header_->setContentsMargins(2, 0, 0, 0);
        column->addWidget(header_);
    }
    column->addWidget(card_);
    if (footer) {
        footer_ = new ToneLabel(*footer, TextStyle::caption, Tone::secondary);
        footer_->setWordWrap(true);
        footer_->setContentsMargins(2, 0, 2, 0);
        column->addWidget(footer_);
    }
}

void FormSection::addRow(QWidget* row) {
    // The hairline above the row is the row's own, so that it goes with it.
    auto* holder = new QWidget;
    // setRowVisible finds the holder by this name.
    holder->setObjectName(QStringLiteral("formRowHolder"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The first row of a card gets no hairline; each later one gets a divider inset by the row
    // padding.
    if (card_->contentLayout()->count() > 0) {
        auto* line = new Divider;
        line->setContentsMargins(rowHorizontalPadding, 0, 0, 0);
        column->addWidget(line);
    }
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(rowHorizontalPadding, rowVerticalPadding, rowHorizontalPadding, rowVerticalPadding);
    padded->addWidget(row);
    column->addLayout(padded);
    card_->addWidget(holder);
}

void FormSection::setRowVisible(QWidget* row, bool visible) {
    // Walks up from the row's parent and stops at the card, so a row not added to this section is
    // left as it is.
    for (QWidget* holder = row->parentWidget(); holder && holder != card_; holder = holder->parentWidget())
        if (holder->objectName() == QLatin1String("formRowHolder")) {
            holder->setVisible(visible);
            return;
        }
}

FormPage::FormPage(QWidget* parent) : QWidget(parent) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 16, 20, 20);
    column_->setSpacing(20);
    // This stretch stays last; addSection inserts before it, which keeps the sections at the top.
    column_->addStretch(1);
    scroll->setWidget(content);
    // The page shows the window's colour behind its cards.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

// count() − 1 is the stretch's index, so each new section goes just above it and after the ones
// before.
void FormPage::addSection(FormSection* section) { column_->insertWidget(column_->count() - 1, section); }

}  // namespace spanwell
