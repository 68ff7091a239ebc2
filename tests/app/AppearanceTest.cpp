/*
 * Checks the appearance rules: which scheme each preference and desktop setting yields, how portal
 * values are read, that theme colours keep WCAG contrast ratios against the grounds they stand on,
 * that the application style paints visible indicators, that windows, menus and dialogs follow the
 * chosen scheme, and the sizes of the type scale. The helpers compute contrast from two colours or
 * from the pixels the style really paints, so several tests measure rendered output rather than
 * declared colours.
 */
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStyleOption>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <cmath>

#include "app/style/Appearance.h"
#include "app/AppearanceManager.h"
#include "app/DesktopFakes.h"
#include "app/MainWindow.h"
#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/style/Typography.h"
#include "app/desktop/SystemColorScheme.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    // Relative luminance: each sRGB channel in 0..1 is linearised (divided by 12.92 at or below
    // 0.03928, otherwise offset and raised to the power 2.4) and weighted by its share of
    // perceived light; a channel of 0.5 linearises to about 0.214.
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    double la = luminance(a), lb = luminance(b);
    // The lighter luminance goes on top, so the ratio is at least 1 in either argument order;
    // white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast of any pixel of `image` with `ground`.
double strongestContrast(const QImage& image, const QColor& ground) {
    // Starts at 1, a colour's ratio with itself, so an image painted entirely in the ground yields
    // 1.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, contrast(image.pixelColor(x, y), ground));
    return strongest;
}

// What the application's style paints for `element` in `scheme` on the
// ground it stands on, `size` pixels square.
QImage painted(QStyle::PrimitiveElement element, QStyle::State state, ColorScheme scheme, const QColor& ground,
               int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // Filling with the ground first makes every pixel the style leaves untouched count as ratio 1,
    // so only what is drawn can raise the result.
    image.fill(ground);
    QStyleOption option;
    option.rect = QRect(0, 0, size, size);
    // The palette comes from the scheme, not from the application, so each scheme can be painted
    // in turn without switching the application's look.
    option.palette = palette(scheme);
    option.state = state;
    QPainter painter(&image);
    QApplication::style()->drawPrimitive(element, &option, &painter);
    return image;
}

}  // namespace

class AppearanceTest : public QObject {
    Q_OBJECT
private slots:
    // An explicit light or dark preference wins over both desktop and platform; system takes the
    // desktop's scheme when one is known, otherwise the scheme of the platform palette.
    void theChoiceDecidesAndSystemFollowsTheDesktop() {
        QPalette lightPlatform = palette(ColorScheme::light);
        QPalette darkPlatform = palette(ColorScheme::dark);
        const struct {
            AppearancePreference preference;
            std::optional<ColorScheme> desktop;
            const QPalette& platform;
            ColorScheme shown;
        } cases[] = {
            {AppearancePreference::light, ColorScheme::dark, darkPlatform, ColorScheme::light},
            {AppearancePreference::dark, ColorScheme::light, lightPlatform, ColorScheme::dark},
            {AppearancePreference::system, ColorScheme::dark, lightPlatform, ColorScheme::dark},
            {AppearancePreference::system, ColorScheme::light, darkPlatform, ColorScheme::light},
            {AppearancePreference::system, std::nullopt, darkPlatform, ColorScheme::dark},
            {AppearancePreference::system, std::nullopt, lightPlatform, ColorScheme::light},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(resolveScheme(c.preference, c.desktop, c.platform), c.shown);
        }
    }

    void portalValuesAndTheirWrapping() {
        // Portal values 1 and 2 map to dark and light; 0 and anything else, such as 7, give no
        // scheme.
        QCOMPARE(schemeFromPortalValue(0), std::optional<ColorScheme>());
        QCOMPARE(schemeFromPortalValue(1), std::optional<ColorScheme>(ColorScheme::dark));
        QCOMPARE(schemeFromPortalValue(2), std::optional<ColorScheme>(ColorScheme::light));
        QCOMPARE(schemeFromPortalValue(7), std::optional<ColorScheme>());
        QVariant plain = QVariant::fromValue(uint(1));
        QVariant once = QVariant::fromValue(QDBusVariant(plain));
        QVariant twice = QVariant::fromValue(QDBusVariant(once));
        // The number is found bare or wrapped once or twice in QDBusVariant; a string or an empty
        // variant yields nothing.
        QCOMPARE(portalNumber(plain), std::optional<uint>(1));
        QCOMPARE(portalNumber(once), std::optional<uint>(1));
        QCOMPARE(portalNumber(twice), std::optional<uint>(1));
        QCOMPARE(portalNumber(QVariant(QStringLiteral("dark"))), std::optional<uint>());
        QCOMPARE(portalNumber(QVariant()), std::optional<uint>());
    }

    void eachPaletteIsTheSchemeItClaims() {
        // Other tests read schemes back through schemeOf, so it must recognise each palette built
        // here.
        QCOMPARE(schemeOf(palette(ColorScheme::light)), ColorScheme::light);
        QCOMPARE(schemeOf(palette(ColorScheme::dark)), ColorScheme::dark);
    }

    void textAndTintsStayReadableInBothSchemes() {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const ThemeColors& c = themeColors(scheme);
            for (const QColor& ground : {c.window, c.card}) {
                // 7.0 and 4.5 are WCAG's enhanced and minimum text levels; tertiary text is held
                // only to 2.2, on both the window and the card.
                QVERIFY(contrast(c.textPrimary, ground) >= 7.0);
                QVERIFY(contrast(c.textSecondary, ground) >= 4.5);
                QVERIFY(contrast(c.textTertiary, ground) >= 2.2);
            }
            QVERIFY(contrast(c.track, c.card) < 1.5);  // a quiet track, not a second bar
            // Walks every NamedColor whose value lies from 0 through red; each must reach 2.5
            // against the card.
            for (int n = 0; n <= static_cast<int>(NamedColor::red); ++n) {
                auto name = static_cast<NamedColor>(n);
                QVERIFY2(contrast(namedColor(name, scheme), c.card) >= 2.5,
                         qPrintable(QStringLiteral("colour %1 in scheme %2").arg(n).arg(int(scheme))));
            }
            QPalette p = palette(scheme);
            QVERIFY(contrast(p.color(QPalette::Text), p.color(QPalette::Base)) >= 7.0);
            QVERIFY(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)) >= 3.0);
            // A disabled button label must stand out less from the button than an enabled one, so
            // the two states look different.
            QVERIFY(contrast(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Button)) <
                    contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)));
        }
    }

    // Lists every ground a focusable control may sit on; the focus ring and the control outline
    // must each reach 3.0 against all five in both schemes.
    void focusAndControlEdgesShowOnEveryGround() {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const ThemeColors& c = themeColors(scheme);
            const QPalette p = palette(scheme);
            const FocusRingColors focus = focusRingColors(scheme);
            const struct {
                const char* what;
                QColor ground;
            } grounds[] = {{"window", c.window}, {"card", c.card}, {"base", p.color(QPalette::Base)},
                           {"sidebar", c.sidebar}, {"button", p.color(QPalette::Button)}};
            for (const auto& g : grounds) {
                const TableRow tableRow(g, grounds);
                const QString where = QStringLiteral("%1 in scheme %2").arg(QLatin1String(g.what)).arg(int(scheme));
                QVERIFY2(contrast(focus.ring, g.ground) >= 3.0, qPrintable(where));
                QVERIFY2(contrast(controlOutline(scheme), g.ground) >= 3.0, qPrintable(where));
            }
            // On a prominent button's accent fill the gap line carries the ring.
            QVERIFY(contrast(focus.gap, c.accent) >= 3.0);
        }
    }

    void theStylePaintsVisibleIndicatorsAndFocus() {
        const struct {
            const char* what;
            QStyle::PrimitiveElement element;
            QStyle::State state;
        } cases[] = {
            {"an unticked radio button", QStyle::PE_IndicatorRadioButton, QStyle::State_Enabled | QStyle::State_Off},
            {"an unticked check box", QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_Off},
            {"a ticked radio button", QStyle::PE_IndicatorRadioButton, QStyle::State_Enabled | QStyle::State_On},
            {"a ticked check box", QStyle::PE_IndicatorCheckBox, QStyle::State_Enabled | QStyle::State_On},
            {"a focus ring", QStyle::PE_FrameFocusRect, QStyle::State_Enabled | QStyle::State_HasFocus},
        };
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const QColor& ground : {themeColors(scheme).window, themeColors(scheme).card}) {
                for (const auto& c : cases) {
                    const TableRow tableRow(c, cases);
                    // Each indicator is rendered into a 16-pixel square on the window and card
                    // grounds; at least one pixel must reach 3.0 against the ground, which fails
                    // when a state paints nothing visible.
                    const QImage image = painted(c.element, c.state, scheme, ground, 16);
                    QVERIFY2(strongestContrast(image, ground) >= 3.0,
                             qPrintable(QStringLiteral("%1 in scheme %2").arg(QLatin1String(c.what)).arg(int(scheme))));
                }
            }
        }
    }

    void scrollBarHandlesAndEdgesShowOnTheGroove() {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const ScrollBarColors colors = scrollBarColors(palette(scheme));
            // contrast() treats colours as opaque, so every scroll bar colour must have alpha 255
            // for the ratios below to hold.
            for (const QColor& color : {colors.groove, colors.edge, colors.handle, colors.activeEdge})
                QCOMPARE(color.alpha(), 255);
            // Edges need only 1.3 and the handle 1.1 against the groove, while an active bar's
            // edge must reach 3.0.
            QVERIFY2(contrast(colors.edge, colors.groove) >= 1.3, qPrintable(QString::number(int(scheme))));
            QVERIFY2(contrast(colors.edge, colors.handle) >= 1.3, qPrintable(QString::number(int(scheme))));
            QVERIFY2(contrast(colors.handle, colors.groove) >= 1.1, qPrintable(QString::number(int(scheme))));
            QVERIFY2(contrast(colors.activeEdge, colors.groove) >= 3.0, qPrintable(QString::number(int(scheme))));
        }
    }

    void windowsFollowTheChoiceAndTheDesktop() {
        testing::FixedColorScheme desktop;
        // Only the window is added; the child is checked to show that the scheme reaches widgets
        // through their window.
        AppearanceManager manager(&desktop, palette(ColorScheme::light));
        QSignalSpy changes(&manager, &AppearanceManager::schemeChanged);
        QWidget window;
        QWidget child(&window);
        manager.addWindow(&window);
        QCOMPARE(schemeOf(child), ColorScheme::light);
        desktop.set(ColorScheme::dark);
        // The desktop switching to dark reaches the child and emits schemeChanged exactly once.
        QCOMPARE(schemeOf(child), ColorScheme::dark);
        QCOMPARE(changes.count(), 1);
        manager.setPreference(AppearancePreference::light);
        QCOMPARE(schemeOf(window), ColorScheme::light);
        desktop.set(ColorScheme::dark);  // a fixed choice ignores the desktop
        QCOMPARE(schemeOf(window), ColorScheme::light);
        {
            // Added, then destroyed at the end of this block without being removed from the
            // manager.
            QWidget shortLived;
            manager.addWindow(&shortLived);
        }
        manager.setPreference(AppearancePreference::dark);  // the gone window is forgotten
        QCOMPARE(schemeOf(window), ColorScheme::dark);
    }

    void everyMenuAndDialogShowsTheScheme() {
        // The palette before any manager exists, compared at the end once the manager's block has
        // closed.
        const QPalette before = QApplication::palette();
        testing::ShellHarness harness;
        {
            // The manager lives only inside this block so its destructor runs before the palette
            // check below.
            AppearanceManager manager(harness.desktop.colorScheme, palette(ColorScheme::light));
            MainWindow window(harness.context(), harness.screens);
            manager.addWindow(&window);
            window.show();
            QMenu* file = window.menuBar()->actions().first()->menu();
            QVERIFY(file);
            // What a person sees of each popup and dialog, opened while the scheme is `scheme`.
            auto shown = [&](ColorScheme scheme) {
                // The File menu, the menu bar's first action, is shown as a real popup and waited
                // for, since its scheme is read while it is on screen.
                file->popup(window.mapToGlobal(QPoint(10, 10)));
                QVERIFY(QTest::qWaitForWindowExposed(file));
                QCOMPARE(schemeOf(*file), scheme);
                file->close();
                QMenu context(&window);  // a context menu of a screen
                QCOMPARE(schemeOf(context), scheme);
                QMessageBox box(QMessageBox::Question, QStringLiteral("Move to Trash"), QStringLiteral("?"),
                                QMessageBox::Cancel, &window);
                QCOMPARE(schemeOf(box), scheme);
                // Tool tips take their palette from QToolTip::palette(), apart from any widget, so
                // it is checked on its own.
                QCOMPARE(schemeOf(QToolTip::palette()), scheme);
                // The folder picker, seen while it asks.
                std::optional<ColorScheme> picker;
                // Queued before pickFolders so it fires while the picker is the active modal
                // widget: it records the dialog's scheme and rejects it, which makes pickFolders
                // return no folders.
                QTimer::singleShot(0, [&picker] {
                    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                        picker = schemeOf(*dialog);
                        dialog->reject();
                    }
                });
                QVERIFY(DialogFolderPicker().pickFolders(&window, QStringLiteral("Exclude")).empty());
                // An empty optional here means the timer found no QFileDialog as the active modal
                // widget.
                QCOMPARE(picker, std::optional<ColorScheme>(scheme));
            };
            shown(ColorScheme::light);
            manager.setPreference(AppearancePreference::dark);
            shown(ColorScheme::dark);
            // "System" follows the desktop while Spanwell runs.
            manager.setPreference(AppearancePreference::system);
            // Switching to system with the desktop still light shows light; each of the two
            // desktop switches after it must reach every popup and dialog.
            shown(ColorScheme::light);
            harness.desktop.colorScheme->set(ColorScheme::dark);
            shown(ColorScheme::dark);
            harness.desktop.colorScheme->set(ColorScheme::light);
            shown(ColorScheme::light);
            // Ends on a scheme other than the starting one, so giving the palette back on
            // destruction is really exercised.
            manager.setPreference(AppearancePreference::dark);
        }
        // The manager gives the application its palette back.
        QCOMPARE(QApplication::palette(), before);
    }

    void theTypeScale() {
        const struct {
            TextStyle style;
            int pixels;
            bool bold;
        } cases[] = {
            {TextStyle::largeTitle, 26, false}, {TextStyle::title, 22, false},  {TextStyle::title2, 17, false},
            {TextStyle::title3, 15, false},     {TextStyle::headline, 13, true}, {TextStyle::body, 13, false},
            {TextStyle::callout, 12, false},    {TextStyle::caption2, 10, false},
        };
        // A 9-point base: the expected pixel sizes do not follow it, and only its family carries
        // into each style.
        QFont base(QStringLiteral("DejaVu Sans"), 9);
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QFont font = textFont(c.style, base);
            QCOMPARE(font.pixelSize(), c.pixels);
            // Bold means DemiBold or heavier; in the table only headline is bold.
            QCOMPARE(font.weight() >= QFont::DemiBold, c.bold);
            QCOMPARE(font.family(), base.family());
        }
    }
};

SPANWELL_UI_TEST(AppearanceTest)
#include "AppearanceTest.moc"
