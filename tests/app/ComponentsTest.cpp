/*
 * Tests the shared UI components in isolation. Pure helpers such as meterFraction, fitMetric,
 * pillSize, cardPath, captionText and escapeMnemonic are checked against small tables. Widgets are
 * built, sized, shown off screen and grabbed into images so that individual pixels can be
 * inspected. solid makes single-colour children whose pixels are easy to recognise, and shot
 * renders a widget without a visible window. init turns animations back on before each test,
 * because several tests switch them off with setAnimationsEnabled(false) to check the state shown
 * without motion.
 */
#include <QImage>
#include <QKeySequence>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/style/Appearance.h"
#include "app/style/Motion.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/CaptionLabel.h"
#include "app/components/Card.h"
#include "app/components/CardChrome.h"
#include "app/components/CardHeader.h"
#include "app/components/FlushCard.h"
#include "app/components/LinearProgress.h"
#include "app/components/MeterBar.h"
#include "app/components/MeterRow.h"
#include "app/style/Typography.h"
#include "app/components/MetricValue.h"
#include "app/components/NoMatches.h"
#include "app/components/Pill.h"
#include "app/components/ScreenScroll.h"
#include "app/components/SegmentedControl.h"
#include "app/components/StatusDot.h"
#include "app/components/ToneLabel.h"
#include "app/components/UnavailableView.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

// A plain widget of one colour, to see what a card does to its children.
QWidget* solid(const QColor& color, int height = 40) {
    // The widget is owned by whoever adds it to a layout or parent; the callers here hand it
    // straight to a card or a scroll area.
    auto* w = new QWidget;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    // With auto-fill on, the whole rectangle is painted in the palette's Window colour, so every
    // pixel of the child is that colour.
    w->setAutoFillBackground(true);
    // A fixed height lets the layouts stack the child at a predictable size, which the geometry
    // checks rely on.
    w->setFixedHeight(height);
    return w;
}

QImage shot(QWidget& widget, QSize size) {
    widget.resize(size);
    // WA_DontShowOnScreen lets show() run polish and layout without mapping a window on the
    // screen.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    // Processing events carries out the pending layout requests before grab() renders, so children
    // are where they will finally be.
    QCoreApplication::processEvents();
    return widget.grab().toImage();
}

}  // namespace

class ComponentsTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls init before every test function, so a test that turned animations off does not
    // leave them off for the next one.
    void init() { setAnimationsEnabled(true); }

    void meterFractionClampsToTheBar() {
        const struct {
            double value;
            qreal fraction;
        } cases[] = {
            {-0.2, 0},   {0, 0},     {0.35, 0.35}, {1, 1},
            {1.7, 1},    {1e300, 1}, {std::numeric_limits<double>::infinity(), 1},
            {-std::numeric_limits<double>::infinity(), 0}, {std::nan(""), 0},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(meterFraction(c.value), c.fraction);
        }
    }

    void meterControlSizeFollowsTheRequestedHeight() {
        const struct {
            qreal height;
            MeterSize size;
        } cases[] = {{2, MeterSize::mini}, {5, MeterSize::mini}, {5.5, MeterSize::small}, {6, MeterSize::small}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(meterSize(c.height), c.size);
        }
        QVERIFY(meterThickness(MeterSize::mini) < meterThickness(MeterSize::small));
        MeterRow row(QStringLiteral("n"), 0.5, QStringLiteral("r"), Qt::red, 50, 50);
        QCOMPARE(row.bar()->controlSize(), MeterSize::mini);
    }

    void aNewValueAnimatesEvenWhenTheBarStaysPut() {
        // A value of 1.7 already clamps to a full bar, so the shown fraction starts at 1.0.
        MeterBar bar(1.7, Qt::red, 5);
        QCOMPARE(bar.shownFraction(), 1.0);
        // The shown fraction stays at 1, yet a changed value still starts an animation.
        bar.setValue(1.8);  // still full, but a new value
        QVERIFY(bar.isAnimating());
        bar.setValue(1.8);  // the same value again: the running animation just goes on
        QVERIFY(bar.isAnimating());
        setAnimationsEnabled(false);
        bar.setValue(0.25);
        // With animations off, the new fraction is applied at once, and no animation is left
        // running.
        QVERIFY(!bar.isAnimating());
        QCOMPARE(bar.shownFraction(), 0.25);
    }

    void aFigureShrinksToHalfBeforeItIsCut() {
        const struct {
            qreal natural, available, size;
            MetricFit fit;
        } cases[] = {
            {100, 200, 30, {30, false}},  // fits
            {100, 100, 30, {30, false}},  // just fits
            {100, 80, 30, {24, false}},   // shrinks in proportion
            {100, 50, 30, {15, false}},   // half: still whole
            {100, 40, 30, {15, true}},    // below half: cut at half size
            {100, -5, 30, {15, true}},    // no room at all
            {0, 0, 30, {30, false}},      // an empty figure
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(fitMetric(c.natural, c.available, c.size), c.fit);
        }
    }

    void aMetricWithoutUnitLeavesNoGap() {
        MetricValue alone(QStringLiteral("82"), QString(), 30);
        MetricValue withUnit(QStringLiteral("82"), QStringLiteral("GB"), 30);
        QFont figure = alone.font();
        // The unit and its gap add more than 5 pixels to the size hint's width.
        QVERIFY(withUnit.sizeHint().width() > alone.sizeHint().width() + 5);
        QImage image = shot(alone, alone.sizeHint());
        // The figure alone reaches the right edge of its size hint: no trailing gap.
        int lastInk = -1;
        QColor window = alone.palette().color(QPalette::Window);
        // Any pixel that differs from the window colour counts as ink, so lastInk ends on the
        // rightmost column with any ink.
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != window) lastInk = x;
        // The rightmost ink must fall within the last four columns of the rendered hint.
        QVERIFY(lastInk >= image.width() - 4);
    }

    void aLongFigureIsDrawnSmallerAtANarrowWidth() {
        MetricValue value(QStringLiteral("1,234,567,890"), QStringLiteral("files"), 30);
        // At its own size hint the figure fits, so the full 30-pixel size is used.
        value.resize(value.sizeHint());
        QCOMPARE(value.currentFit().pixelSize, 30.0);
        value.resize(value.sizeHint().width() * 3 / 4, value.height());
        QVERIFY(value.currentFit().pixelSize < 30.0);
        QVERIFY(!value.currentFit().elided);
        // minimumSizeHint is narrower than half the natural width, since at that width the figure
        // is cut at half size rather than shrunk further.
        value.resize(value.minimumSizeHint().width(), value.height());
        QVERIFY(value.currentFit().elided);
        QCOMPARE(value.currentFit().pixelSize, 15.0);
    }

    // Text does not shrink exactly in proportion to its size: the size chosen
    // is one whose figure really fits, so that nothing of it is cut off.
    void aShrunkFigureFitsItsWidthWhole() {
        for (const QString& text : {QStringLiteral("SN730 NVMe 512GB"), QStringLiteral("1,234,567,890"),
                                    QStringLiteral("WDC WD40EFRX-68N32N0")}) {
            MetricValue value(text, QString(), 20);
            const int natural = value.sizeHint().width();
            // Every width from just over half the natural width up to the natural width is tried.
            for (int width = natural / 2 + 1; width <= natural; ++width) {
                value.resize(width, value.sizeHint().height());
                const MetricFit fit = value.currentFit();
                // Widths where the figure is elided are skipped, since only figures drawn whole
                // must fit.
                if (fit.elided) continue;
                // The text is measured with sizedFont at the chosen pixel size and DemiBold
                // weight, and must not be wider than the widget.
                const qreal drawn = QFontMetricsF(sizedFont(fit.pixelSize, QFont::DemiBold)).horizontalAdvance(text);
                QVERIFY2(drawn <= width, qPrintable(text + QStringLiteral(" at %1: %2").arg(width).arg(drawn)));
            }
        }
    }

    void pillGeometryAndFill() {
        // Padding adds 14 to the width and 5 to the height: 40 × 12 becomes 54 × 17.
        QCOMPARE(pillSize(QSizeF(40, 12)), QSizeF(54, 17));
        QColor fill = pillFill(QColor(10, 20, 30));
        // The fill keeps the tint's RGB and changes only its alpha, to about 0.16.
        QCOMPARE(fill.rgb(), QColor(10, 20, 30).rgb());
        QVERIFY(std::abs(fill.alphaF() - 0.16) < 0.01);
        Pill pill(QStringLiteral("Safe"), Qt::green);
        QFontMetrics metrics(pill.font());
        // The size hint is at least the label text plus the 14 pixels of horizontal padding seen
        // in pillSize.
        QVERIFY(pill.sizeHint().width() >= metrics.horizontalAdvance(QStringLiteral("Safe")) + 14);
    }

    void captionsAreInCapitals() {
        const struct {
            const char* text;
            const char* shown;
        } cases[] = {{"Free space", "FREE SPACE"}, {"straße", "STRASSE"}, {"", ""}, {"3 GB", "3 GB"}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(captionText(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown));
        }
        CaptionLabel label(QStringLiteral("Free space"));
        QCOMPARE(label.text(), QStringLiteral("FREE SPACE"));
        // The label shows capitals, while its accessible name keeps the text as it was given.
        QCOMPARE(label.accessibleName(), QStringLiteral("Free space"));
    }

    void emptyListsSayWhy() {
        // With false, the empty state speaks of the current filter. The searching form below has
        // its own title and does not mention the filter.
        QCOMPARE(noMatchesContent(false).title, std::string("Nothing to show"));
        QCOMPARE(noMatchesContent(false).description, std::string("No items match the current filter."));
        QCOMPARE(noMatchesContent(false).symbol, std::string("checkmark.circle"));
        NoMatches searching(true);
        QCOMPARE(searching.title(), QStringLiteral("No Results"));
        QVERIFY(!searching.description().contains(QStringLiteral("current filter")));
    }

    void aHeaderShowsOnlyWhatItIsGiven() {
        CardHeader bare(QStringLiteral("Title"));
        QVERIFY(bare.subtitleLabel() == nullptr);
        QVERIFY(bare.accessory() == nullptr);
        bare.resize(300, 60);
        bare.show();
        QCoreApplication::processEvents();
        // With no subtitle or accessory, the title starts at x 0, so no room is kept for absent
        // parts.
        QCOMPARE(bare.titleLabel()->x(), 0);
        auto* pill = new Pill(QStringLiteral("Safe"), Qt::green);
        CardHeader full(QStringLiteral("Title"), QStringLiteral("Subtitle"), pill);
        full.resize(300, 60);
        full.show();
        QCoreApplication::processEvents();
        QCOMPARE(full.subtitleLabel()->text(), QStringLiteral("Subtitle"));
        // QRect::right() is x + width − 1, so this puts the pill flush with the header's trailing
        // edge.
        QCOMPARE(pill->geometry().right(), full.width() - 1);  // at the trailing end
        QVERIFY(full.subtitleLabel()->y() > full.titleLabel()->y());
    }

    void aMeterRowKeepsItsColumns() {
        const struct {
            int width, nameWidth, readoutWidth;
        } cases[] = {{400, 150, 74}, {600, 100, 60}, {260, 150, 74}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            MeterRow row(QStringLiteral("A very long category name that cannot fit its column"), 0.4,
                         QStringLiteral("12.3 GB"), Qt::blue, c.nameWidth, c.readoutWidth);
            row.resize(c.width, 20);
            row.show();
            QCoreApplication::processEvents();
            // The name column keeps its given width even though the long name cannot fit in it.
            QCOMPARE(row.nameLabel()->width(), c.nameWidth);
            QCOMPARE(row.readoutLabel()->width(), c.readoutWidth);
            QCOMPARE(row.bar()->width(), c.width - c.nameWidth - c.readoutWidth - 20);
            QCOMPARE(row.accessibleName(), row.nameLabel()->text());
        }
    }

    void cardPathsStayInsideTheirRectangle() {
        QRectF rect(0, 0, 200, 100);
        QPainterPath path = cardPath(rect, 14);
        // The path's bounding box is exactly the rectangle, so the rounding never reaches outside
        // it.
        QCOMPARE(path.boundingRect(), rect);
        QVERIFY(path.contains(QPointF(100, 50)));
        QVERIFY(path.contains(QPointF(100, 0.5)));   // the straight edge
        QVERIFY(!path.contains(QPointF(1, 1)));      // the corner is cut
        QVERIFY(cardPath(QRectF(), 14).isEmpty());
        QCOMPARE(cardPath(QRectF(0, 0, 10, 10), 14).boundingRect(), QRectF(0, 0, 10, 10));  // radius capped
        // strokeRect insets by half the pen width on each side, so a 0.5 pen stays inside: 0.25 in
        // on each side and 200 − 0.5 = 199.5 wide.
        QCOMPARE(strokeRect(rect, 0.5), QRectF(0.25, 0.25, 199.5, 99.5));
    }

    void aFlushCardCutsItsChildrenAtTheCorners() {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            QWidget window;
            applyScheme(window, scheme);
            window.setAutoFillBackground(true);
            auto* card = new FlushCard(&window);
            card->addWidget(solid(Qt::red, 40));
            card->setGeometry(0, 0, 200, 80);
            // The first shot shows the window and lays out the card before a second child is
            // added.
            shot(window, QSize(200, 80));
            card->addWidget(solid(Qt::red, 40));  // added once shown: still under the corners
            QCoreApplication::processEvents();
            QImage image = window.grab().toImage();
            // Both corner pixels show the window colour, so the red children are cut there, while
            // the centre stays red.
            QCOMPARE(image.pixelColor(0, 0), themeColors(scheme).window);
            QCOMPARE(image.pixelColor(199, 79), themeColors(scheme).window);
            QCOMPARE(image.pixelColor(100, 40), QColor(Qt::red));
        }
    }

    void aCardDoesNotClip() {
        QWidget window;
        applyScheme(window, ColorScheme::light);
        auto* card = new Card(0, 0, &window);
        card->addWidget(solid(Qt::red, 40), 1);
        card->setGeometry(0, 0, 200, 40);
        QImage image = shot(window, QSize(200, 40));
        // Unlike FlushCard, a Card leaves its corner pixel showing the child's red.
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    }

    void screensStackTheirSections() {
        ScreenScroll scroll;
        auto* first = solid(Qt::red, 50);
        auto* second = solid(Qt::blue, 30);
        scroll.addSection(first);
        scroll.addSection(second);
        shot(scroll, QSize(400, 600));
        // Sections start 20 pixels in from the top and the left.
        QCOMPARE(first->geometry().topLeft(), QPoint(20, 20));
        // bottom() + 1 is the first row below the first section, so sections are 16 pixels apart.
        QCOMPARE(second->y(), first->geometry().bottom() + 1 + 16);
        // A section spans the viewport width less 20 pixels on each side.
        QCOMPARE(first->width(), scroll.viewport()->width() - 40);
    }

    void labelsFollowTheirWindowsScheme() {
        QWidget window;
        auto* label = new ToneLabel(QStringLiteral("note"), TextStyle::caption, Tone::secondary, &window);
        // The dark, light, dark order checks that the label follows a scheme change in both
        // directions.
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
            applyScheme(window, scheme);
            QCOMPARE(label->textColor(), themeColors(scheme).textSecondary);
        }
        label->setTint(QColor(Qt::magenta));
        applyScheme(window, ColorScheme::light);
        // Once a tint is set, a later scheme change keeps the tint instead of going back to the
        // secondary tone.
        QCOMPARE(label->textColor(), QColor(Qt::magenta));
    }

    void aLabelKeepsItsToneOverAHighlightedRow() {
        // A row that paints itself as highlighted hands its background role down
        // to its children; the label must still draw in its own colour.
        QWidget window;
        applyScheme(window, ColorScheme::light);
        auto* row = new QWidget(&window);
        row->setAutoFillBackground(true);
        row->setBackgroundRole(QPalette::Highlight);
        auto* label = new ToneLabel(QStringLiteral("MMMM"), TextStyle::title, Tone::primary, row);
        label->move(0, 0);
        row->setGeometry(0, 0, 120, 40);
        QImage image = shot(window, QSize(120, 40));
        QColor ink = themeColors(ColorScheme::light).textPrimary;
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == ink) ++inked;
        // Only pixels that exactly match the primary text colour are counted, and more than 20 of
        // them must appear over the highlighted row.
        QVERIFY(inked > 20);
    }

    void ampersandsInControlsAreNotMnemonics() {
        const struct {
            const char* text;
            const char* escaped;
        } cases[] = {{"Large & Old Files", "Large && Old Files"}, {"Snapshots & Volumes", "Snapshots && Volumes"},
                     {"A && B", "A &&&& B"}, {"Plain", "Plain"}, {"&", "&&"}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(escapeMnemonic(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped));
        }
        QPushButton raw(QStringLiteral("Large & Old Files"));
        // A QPushButton takes the letter after a single & as its mnemonic shortcut, so the raw
        // text gets one.
        QVERIFY(!raw.shortcut().isEmpty());  // what the escaping prevents
        // controlText applies the same escaping, so the button shows one ampersand and has no
        // shortcut.
        QPushButton button(controlText("Large & Old Files"));
        QVERIFY(button.shortcut().isEmpty());
    }

    void theProgressLineHoldsAShareOrSweeps() {
        LinearProgress line;
        QVERIFY(line.isIndeterminate());
        const struct {
            std::optional<double> given, held;
        } cases[] = {{0.4, 0.4}, {-1, 0.0}, {3, 1.0}, {std::nan(""), 0.0}, {std::nullopt, std::nullopt}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            line.setFraction(c.given);
            QCOMPARE(line.fraction(), c.held);
        }
        // Without animations the sweep stands in the middle; shown with them, it moves.
        setAnimationsEnabled(false);
        line.setFraction(std::nullopt);
        line.resize(200, 6);
        line.setAttribute(Qt::WA_DontShowOnScreen);
        line.show();
        QCOMPARE(line.sweep(), 0.5);
        line.hide();
        setAnimationsEnabled(true);
        line.show();
        // QTRY_VERIFY polls while processing events until the animated sweep leaves the middle.
        QTRY_VERIFY(line.sweep() != 0.5);
        line.setFraction(0.3);
        // Setting a share stops the sweep and sets it back to the middle.
        QCOMPARE(line.sweep(), 0.5);
    }

    void theSegmentedChoiceTellsOnlyWhatThePersonChose() {
        SegmentedControl control({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
        // At 190 pixels, three segments of about 63 pixels each put x 10, 95 and 185 in segments
        // 0, 1 and 2.
        control.setFixedWidth(190);
        QSignalSpy activated(&control, &SegmentedControl::activated);
        // Changing the index in code never emits activated, and an index outside the three
        // segments is ignored.
        control.setCurrentIndex(2);
        control.setCurrentIndex(7);  // no such segment: nothing changes
        QCOMPARE(control.currentIndex(), 2);
        QCOMPARE(activated.count(), 0);
        QCOMPARE(control.segmentAt(QPoint(10, 10)), 0);
        QCOMPARE(control.segmentAt(QPoint(95, 10)), 1);
        QCOMPARE(control.segmentAt(QPoint(185, 10)), 2);
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(control.currentIndex(), 0);
        QTest::keyClick(&control, Qt::Key_Left);  // already at the first: stays, tells nothing
        QTest::keyClick(&control, Qt::Key_Right);
        QCOMPARE(control.currentIndex(), 1);
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(95, 10));  // the chosen one again
        // Only the click on segment 0 and the Right key emitted activated. Left at the first
        // segment and the click on the segment already chosen emitted nothing.
        QCOMPARE(activated.count(), 2);
        QCOMPARE(activated.at(0).at(0).toInt(), 0);
        QCOMPARE(activated.at(1).at(0).toInt(), 1);
    }

    void theStatusDotPulsesWhileShown() {
        StatusDot dot(7);
        dot.setAttribute(Qt::WA_DontShowOnScreen);
        dot.show();
        // Showing the dot with animations on starts the pulse, and hiding it stops the pulse.
        QVERIFY(dot.isPulsing());
        dot.hide();
        QVERIFY(!dot.isPulsing());
        setAnimationsEnabled(false);
        dot.show();
        // With animations off, the dot does not pulse even when shown.
        QVERIFY(!dot.isPulsing());
    }

    void aButtonIsAsWideAsItsLabelAndSymbol() {
        ActionButton plain(QStringLiteral("Settings"), ActionButton::Look::plain);
        ActionButton withSymbol(QStringLiteral("Settings"), ActionButton::Look::plain, "gearshape");
        // Adding the symbol widens the hint by exactly 14 + 6 pixels.
        QCOMPARE(withSymbol.sizeHint().width() - plain.sizeHint().width(), 14 + 6);
        // "&&" shows as one ampersand and is measured so.
        ActionButton ampersand(QStringLiteral("A && B"), ActionButton::Look::bordered);
        ActionButton spelled(QStringLiteral("A & B"), ActionButton::Look::bordered);
        QCOMPARE(ampersand.sizeHint(), spelled.sizeHint());
        const int padded = plain.sizeHint().width();
        plain.setHorizontalPadding(0);
        // Setting the padding to 0 removes 24 pixels, so the default padding totals 24 across both
        // sides.
        QCOMPARE(plain.sizeHint().width(), padded - 24);
    }

    void aDescriptionOfItsOwnShowsEveryWrappedLine() {
        // The description text is empty; the widget set below supplies the description instead.
        UnavailableView view("internaldrive", QStringLiteral("Scan stopped"), QString());
        auto* description = new QWidget;
        auto* lines = new QVBoxLayout(description);
        lines->setContentsMargins(0, 0, 0, 0);
        QList<ToneLabel*> labels;
        for (const char* text : {"The scan ran out of memory after 1,200,000 folders.",
                                 "Exclude the largest folders in Settings and scan again. Build output and package "
                                 "cache folders are usually the cause."}) {
            auto* label = new ToneLabel(QString::fromUtf8(text), TextStyle::body);
            label->setAlignment(Qt::AlignHCenter);
            label->setWordWrap(true);
            lines->addWidget(label);
            labels << label;
        }
        view.setDescriptionWidget(description);
        // At 1100 pixels wide, the long line has room to lie on one line, which the first check
        // below expects.
        shot(view, QSize(1100, 500));
        for (ToneLabel* label : labels) {
            // Wide enough for its text on one line, and as tall as its lines need.
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
            // Each label must be at least as tall as its wrapped text needs at its width, so no
            // line is cut off.
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }
};

SPANWELL_UI_TEST(ComponentsTest)
#include "ComponentsTest.moc"
