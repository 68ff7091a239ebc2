/*
 * Builds the component gallery from file-local builders, each of which returns a new card filled
 * with fixed sample values. The ComponentGallery constructor stacks these cards as sections of its
 * scroll container in a set order. Builders that take a ColorScheme resolve their named colours
 * for that scheme, so one gallery shows one palette. Several samples sit at the edges of their
 * ranges on purpose: zero rows, fractions below zero or above one, and figures too wide for their
 * place. The size hint comes from the content, so a grab shows every section at once.
 */
#include "ComponentGallery.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/style/Appearance.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/CaptionLabel.h"
#include "app/components/Card.h"
#include "app/components/CardHeader.h"
#include "app/components/FlushCard.h"
#include "app/components/LinearProgress.h"
#include "app/components/MeterBar.h"
#include "app/components/MeterRow.h"
#include "app/components/MetricValue.h"
#include "app/components/NoMatches.h"
#include "app/components/Pill.h"
#include "app/components/SegmentedControl.h"
#include "app/components/StatusDot.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"

namespace spanwell {

namespace {



// A row of a flush card: padded 18 at the sides, its own background.
QWidget* flushRow(const QString& name, const QString& detail, bool highlighted) {
    // The row is built without a parent; the caller's layout takes it. A highlighted row fills
    // itself with the palette's Highlight role instead of the card's background, which is the look
    // the third row of flushCard shows.
    auto* row = new QWidget;
    if (highlighted) {
        row->setAutoFillBackground(true);
        row->setBackgroundRole(QPalette::Highlight);
    }
    auto* layout = new QHBoxLayout(row);
    // The 18 at the sides matches the header's and the footnote's margins in flushCard, so every
    // text in that card starts on the same edge.
    layout->setContentsMargins(18, 9, 18, 9);
    auto* title = new ToneLabel(name, TextStyle::body);
    auto* value = new ToneLabel(detail, TextStyle::callout, Tone::secondary);
    if (highlighted) {
        // Both labels take HighlightedText so they stay readable on the highlight fill. Rows that
        // are not highlighted keep their body and secondary tones.
        title->setTint(row->palette().color(QPalette::HighlightedText));
        value->setTint(row->palette().color(QPalette::HighlightedText));
    }
    layout->addWidget(title);
    // The stretch pushes the detail to the right edge, however long the name is.
    layout->addStretch(1);
    layout->addWidget(value);
    return row;
}

Card* metricsCard(ColorScheme scheme) {
    auto* card = new Card(16, 10);
    card->addWidget(new CaptionLabel(localizedText("Free space")));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(28);
    // Shows both forms side by side: one figure with a unit, and one with an empty unit and a
    // green tint.
    figures->addWidget(new MetricValue(fromUtf8(formatDecimal(1, 118.4)), QStringLiteral("GB free"), 30));
    figures->addWidget(new MetricValue(QStringLiteral("82"), QString(), 30, namedColor(NamedColor::green, scheme)));
    figures->addStretch(1);
    card->addLayout(figures);
    // Too wide for its place: drawn smaller, and cut only below half size.
    auto* narrow = new QHBoxLayout;
    narrow->setSpacing(28);
    // The same ten-digit figure at three fixed widths, from roomy to far too narrow, so that one
    // picture shows each step of the shrinking that the note below describes.
    for (int width : {250, 150, 96}) {
        auto* figure = new MetricValue(QStringLiteral("1,234,567,890"), QStringLiteral("files"), 30);
        figure->setFixedWidth(width);
        narrow->addWidget(figure);
    }
    narrow->addStretch(1);
    card->addLayout(narrow);
    card->addWidget(new MeterBar(0.62, namedColor(NamedColor::accent, scheme), 6));
    auto* note = new ToneLabel(localizedText("A long figure shrinks to half its size before it is cut."),
                               TextStyle::caption, Tone::tertiary);
    card->addWidget(note);
    return card;
}

// Puts both header forms in one card: a CardHeader with a subtitle and a pill accessory at the
// top, and a bare CardHeader at the bottom, with five meter rows between them.
Card* headerCard(ColorScheme scheme) {
    auto* card = new Card(16, 12);
    card->addWidget(new CardHeader(localizedText("Storage categories"),
                                   localizedText("Measured at the last scan, on disk"),
                                   new Pill(localizedText("Safe"), namedColor(NamedColor::green, scheme))));
    // The rows cover edge cases on purpose: a name far longer than the others, a zero fraction
    // with zero bytes, and a fraction of 1.7, which is above a full bar.
    const struct {
        const char* name;
        double fraction;
        int64_t bytes;
        NamedColor color;
    } rows[] = {
        {"Applications", 0.46, 61'400'000'000, NamedColor::indigo},
        {"Documents", 0.21, 27'900'000'000, NamedColor::accent},
        {"Developer and build caches of every project", 0.12, 15'100'000'000, NamedColor::purple},
        {"System Data", 0.0, 0, NamedColor::gray},
        {"Trash", 1.7, 1'600'000'000, NamedColor::pink},
    };
    // Each row's bytes go through formatBytes, and each row's colour is resolved for the scheme
    // when the card is built.
    for (const auto& r : rows)
        card->addWidget(new MeterRow(fromUtf8(r.name), r.fraction, fromUtf8(formatBytes(r.bytes)),
                                     namedColor(r.color, scheme), 150, 74));
    card->addWidget(new CardHeader(localizedText("A header without subtitle or accessory")));
    return card;
}

// Builds eight pills, one for each named tint in the list, followed by four meter bars in the same
// card.
Card* pillsAndBars(ColorScheme scheme) {
    auto* card = new Card(16, 12);
    card->addWidget(new CardHeader(localizedText("Pills and meters")));
    auto* pills = new QHBoxLayout;
    pills->setSpacing(8);
    const std::pair<const char*, NamedColor> tints[] = {
        {"Safe", NamedColor::green},   {"Review", NamedColor::orange}, {"Cache", NamedColor::teal},
        {"Old", NamedColor::purple},   {"Large", NamedColor::pink},    {"Pending", NamedColor::yellow},
        {"Failed", NamedColor::red},   {"Other", NamedColor::gray},
    };
    // The pill texts are localised here, so a translated build shows translated pills.
    for (const auto& [text, color] : tints) pills->addWidget(new Pill(localizedText(text), namedColor(color, scheme)));
    pills->addStretch(1);
    card->addLayout(pills);
    // The values -0.2 and 1.7 lie outside the 0 to 1 range, while 0.35 and 0.8 lie inside it. The
    // last bar is one unit taller than the others, to show the height argument at work.
    const struct {
        double value;
        qreal height;
        NamedColor color;
    } bars[] = {{-0.2, 5, NamedColor::accent}, {0.35, 5, NamedColor::orange}, {1.7, 5, NamedColor::green},
                {0.8, 6, NamedColor::indigo}};
    for (const auto& b : bars) card->addWidget(new MeterBar(b.value, namedColor(b.color, scheme), b.height));
    return card;
}

// This builder takes no scheme. Its rows use palette roles rather than named colours, and the card
// is the same in both galleries apart from the palette it is drawn in.
FlushCard* flushCard() {
    auto* card = new FlushCard;
    auto* header = new CardHeader(localizedText("Large & Old Files"), localizedText("Not opened for six months"));
    // The header's sides are set to 18 so that it lines up with the rows and the footnote below
    // it.
    header->setContentsMargins(18, 15, 18, 13);
    card->addWidget(header);
    // A divider goes between every two rows and before the footnote, but never after the last
    // widget.
    card->addDivider();
    card->addWidget(flushRow(QStringLiteral("Holiday 2023.mov"), fromUtf8(formatBytes(4'200'000'000)), false));
    card->addDivider();
    card->addWidget(flushRow(QStringLiteral("disk-image-backup.iso"), fromUtf8(formatBytes(2'900'000'000)), false));
    card->addDivider();
    // Only the last file row is highlighted, so the picture shows the selected look against two
    // plain rows.
    card->addWidget(flushRow(QStringLiteral("old-project-archive.tar.zst"), fromUtf8(formatBytes(812'000'000)), true));
    auto* footnote = new ToneLabel(localizedText("Rows run to the card's edges and are cut at its corners."),
                                   TextStyle::caption, Tone::tertiary);
    footnote->setContentsMargins(18, 12, 18, 12);
    card->addDivider();
    card->addWidget(footnote);
    return card;
}

// The shell's own controls: the buttons in their three looks (and disabled),
// the segmented choice, the progress line with and without a share, and the
// status dots.
Card* controlsCard(ColorScheme scheme) {
    // The buttons show the three looks: two carry an icon name and one has none. A prominent
    // button is also disabled, so the picture shows that state beside the enabled one.
    auto* card = new Card(16, 12);
    card->addWidget(new CardHeader(localizedText("Controls")));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(new ActionButton(localizedText("Rescan"), ActionButton::Look::prominent, "arrow.clockwise"));
    buttons->addWidget(new ActionButton(localizedText("Stop"), ActionButton::Look::bordered));
    buttons->addWidget(new ActionButton(localizedText("Settings"), ActionButton::Look::plain, "gearshape"));
    auto* disabled = new ActionButton(localizedText("Try Again"), ActionButton::Look::prominent);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addStretch(1);
    card->addLayout(buttons);
    auto* picker = new SegmentedControl({localizedText("System"), localizedText("Light"), localizedText("Dark")});
    picker->setFixedWidth(190);
    // Index 2 is Dark and index 1 is Light in the list built just above, so the picker matches the
    // gallery's own scheme. System, at index 0, is never selected here.
    picker->setCurrentIndex(scheme == ColorScheme::dark ? 2 : 1);
    card->addWidget(picker);
    // One progress line is given a share of 0.42, and the one added next is given none, so both
    // forms show.
    auto* determinate = new LinearProgress;
    determinate->setFraction(0.42);
    card->addWidget(determinate);
    card->addWidget(new LinearProgress);  // no share known
    auto* dots = new QHBoxLayout;
    dots->setSpacing(10);
    for (NamedColor color : {NamedColor::green, NamedColor::orange}) {
        // Two dots of size 7 are built, one green and one orange, each resolved for the scheme.
        auto* dot = new StatusDot(7);
        dot->setColor(namedColor(color, scheme));
        dots->addWidget(dot);
    }
    dots->addStretch(1);
    card->addLayout(dots);
    return card;
}

// The fixed height of 190 keeps the searching and non-searching variants the same size when the
// constructor sets them side by side.
FlushCard* emptyState(bool searching) {
    auto* card = new FlushCard;
    auto* view = new NoMatches(searching);
    view->setFixedHeight(190);
    card->addWidget(view);
    return card;
}

}  // namespace

ComponentGallery::ComponentGallery(ColorScheme scheme, QWidget* parent) : ScreenScroll(parent) {
    // The scheme is applied to the gallery before the sections are added. Autofill then paints the
    // gallery's own window background, so when two galleries stand side by side each keeps its
    // palette's background.
    applyScheme(*this, scheme);
    setAutoFillBackground(true);
    addSection(metricsCard(scheme));
    addSection(headerCard(scheme));
    addSection(pillsAndBars(scheme));
    addSection(flushCard());
    addSection(controlsCard(scheme));
    // The two empty states share one row, not searching on the left and searching on the right.
    // The row goes in as a layout rather than as a section.
    auto* empties = new QHBoxLayout;
    empties->setSpacing(16);
    empties->addWidget(emptyState(false));
    empties->addWidget(emptyState(true));
    addLayout(empties);
}

// Uses the content's hint rather than the scroll area's, so the height covers every section
// instead of a single viewport.
QSize ComponentGallery::sizeHint() const { return content()->sizeHint(); }

}  // namespace spanwell
