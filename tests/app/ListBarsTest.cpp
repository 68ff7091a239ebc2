/*
 * Checks the bars of the list screens. Covered are the selection summary text and when its action
 * is enabled, SelectionBar's layout and clicks, the plain-text handling of SelectionBar and
 * FootnoteBar, how a footnote wraps and pads, and the toolbar search field's prompts and its tie
 * to the store's searchText. Bar tests wrap a fixed-size leading widget from fixedLeading, show
 * the bar, and read geometries after events are processed. The search tests build a DetailView
 * from a ShellHarness and call ShellHarness::deliver after each store change, so that the view
 * catches up before it is read.
 */
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "app/DetailView.h"
#include "app/ShellHarness.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/ToolbarSearchField.h"
#include "app/components/ActionButton.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "screens/cleanup/large/FootnoteBar.h"
#include "app/components/lists/SelectionBar.h"
#include "app/components/lists/SelectionBarLook.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// A leading view of a fixed size, like the screens' pickers.
QWidget* fixedLeading(int width) {
    auto* leading = new QWidget;
    // A fixed size keeps the leading part out of the bar's layout changes, so its width can enter
    // the arithmetic of the gap test.
    leading->setFixedSize(width, 24);
    return leading;
}

}  // namespace

class ListBarsTest : public QObject {
    Q_OBJECT
private slots:
    // Counts are printed without digit grouping (1234, not "1,234"). In this table the action is
    // enabled only when the count is above zero.
    void theSummaryCountsInPlainDigits() {
        const struct {
            size_t count;
            int64_t bytes;
            std::string summary;
            bool enabled;
        } cases[] = {
            {0, 0, "0 selected \u00B7 " + formatBytes(0), false},
            {1, 1'500'000'000, "1 selected \u00B7 " + formatBytes(1'500'000'000), true},
            {1234, 9'000'000'000'000, "1234 selected \u00B7 " + formatBytes(9'000'000'000'000), true},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(selectionSummary(c.count, c.bytes), c.summary);
            QCOMPARE(selectionActionEnabled(c.count), c.enabled);
        }
        // Pins one formatBytes result, since the table only compares the summary with formatBytes
        // itself.
        QCOMPARE(formatBytes(1'500'000'000), std::string("1.5 GB"));
    }

    void theActionRunsOnlyWhileEnabled() {
        int runs = 0;
        SelectionBar bar(fixedLeading(120), [&runs] { ++runs; });
        bar.resize(700, bar.sizeHint().height());
        bar.show();
        bar.setState("0 selected \u00B7 Zero KB", "Move to Trash", false);
        // A disabled action stays visible, and a click on it runs nothing.
        QVERIFY(bar.actionButton()->isVisible());
        QCOMPARE(bar.actionButton()->text(), QStringLiteral("Move to Trash"));
        QTest::mouseClick(bar.actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 0);
        bar.setState("2 selected \u00B7 3 GB", "Move to Trash", true);
        QTest::mouseClick(bar.actionButton(), Qt::LeftButton);
        QCOMPARE(runs, 1);
    }

    void aLongerSummaryTakesItsRoomFromTheGapOnly() {
        SelectionBar bar(fixedLeading(320), [] {});
        bar.setState("1 selected \u00B7 1 GB", "Move to Trash", true);
        bar.resize(900, bar.sizeHint().height());
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QRect leadingBefore = bar.leading()->geometry();
        const QRect buttonBefore = bar.actionButton()->geometry();
        // The gap runs from the leading part's right edge to the summary's left edge. Only the
        // before and after values are compared.
        const int gapBefore = bar.summaryLabel()->geometry().left() - leadingBefore.right();

        bar.setState("1234 selected \u00B7 123.4 GB", "Move to Trash", true);
        QApplication::processEvents();
        QCOMPARE(bar.leading()->geometry(), leadingBefore);
        QCOMPARE(bar.actionButton()->geometry(), buttonBefore);
        // 16 is the bar's right margin: the button's last pixel column is width - 1 - 16.
        QCOMPARE(bar.actionButton()->geometry().right(), bar.width() - 1 - 16);
        const int gapAfter = bar.summaryLabel()->geometry().left() - leadingBefore.right();
        QVERIFY(gapAfter < gapBefore);
        // The summary is shown whole.
        QVERIFY(bar.summaryLabel()->width() >= bar.summaryLabel()->sizeHint().width());

        // The gap never closes below the spacing on both sides of the spacer's 8.
        const int parts = 320 + bar.summaryLabel()->sizeHint().width() + bar.actionButton()->sizeHint().width();
        // Minimum width is 16 margin + parts + 12 spacing, 8 spacer and 12 spacing + 12 spacing
        // before the button + 16 margin. With a 320 leading part that is the label and button
        // hints plus 396.
        QCOMPARE(bar.minimumSizeHint().width(), 16 + parts + (12 + 8 + 12) + 12 + 16);
        bar.resize(bar.minimumSizeHint().width(), bar.height());
        QApplication::processEvents();
        // QRect::right() is left + width - 1, so the extra - 1 turns the edge difference into the
        // gap width, which is 32 at minimum width.
        QCOMPARE(bar.summaryLabel()->geometry().left() - bar.leading()->geometry().right() - 1, 12 + 8 + 12);
    }

    void textsAreShownAsGiven() {
        SelectionBar bar(fixedLeading(40), [] {});
        bar.setState("100% <b>done</b>", "Save & Go 50%", true);
        QCOMPARE(bar.summary(), QStringLiteral("100% <b>done</b>"));
        // Plain text, so "<b>" shows literally instead of being rendered.
        QCOMPARE(bar.summaryLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(bar.actionTitle(), QStringLiteral("Save & Go 50%"));
        // The button doubles the ampersand so that Qt shows it instead of taking it as a mnemonic.
        QCOMPARE(bar.actionButton()->text(), QStringLiteral("Save && Go 50%"));

        FootnoteBar footnote("%@ of <i>x</i>");
        QCOMPARE(footnote.text(), QStringLiteral("%@ of <i>x</i>"));
        QCOMPARE(footnote.label()->textFormat(), Qt::PlainText);
    }

    void aLongFootnoteWrapsAndTheBarGrows() {
        FootnoteBar footnote("Short.");
        footnote.resize(320, footnote.heightForWidth(320));
        footnote.show();
        QVERIFY(QTest::qWaitForWindowExposed(&footnote));
        const int oneLine = footnote.heightForWidth(320);
        QString longText;
        // Twelve copies of the sentence are enough to wrap past two lines at a width of 320.
        for (int i = 0; i < 12; ++i) longText += QStringLiteral("Files found during the scan, ranked by size. ");
        footnote.setText(longText);
        const int grown = footnote.heightForWidth(320);
        QVERIFY(grown > 2 * oneLine);
        footnote.resize(320, grown);
        QApplication::processEvents();
        // 9 of padding below and above (with the hairline above it), whatever the height.
        QCOMPARE(footnote.label()->geometry().top(), 10);
        QCOMPARE(footnote.height() - footnote.label()->geometry().bottom() - 1, 9);
        QCOMPARE(footnote.label()->geometry().left(), 16);
    }

    // Screens without search give nullopt, not an empty prompt.
    void eachSearchableScreenHasItsPrompt() {
        const struct {
            Screen screen;
            std::optional<std::string> prompt;
        } cases[] = {
            {Screen::largeFiles, "Search files"},   {Screen::duplicates, "Search duplicates"},
            {Screen::temporary, "Search caches"},   {Screen::apps, "Search apps"},
            {Screen::snapshots, "Search snapshots"}, {Screen::dashboard, std::nullopt},
            {Screen::browse, std::nullopt},          {Screen::report, std::nullopt},
            {Screen::ssd, std::nullopt},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QCOMPARE(searchPrompt(c.screen), c.prompt);
        }
    }

    void theToolbarFieldIsTheStoresOneSearchText() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        store.searchText.set("mkv");
        store.screen.set(Screen::largeFiles);
        // A scan is applied so that the view shows the screen itself. Without one it shows the
        // placeholder, which has no search field.
        store.applyScan(harness.result(3), false);
        DetailView view(harness.context(), harness.screens);
        view.resize(1000, 600);
        view.show();
        ToolbarSearchField* field = view.searchField();
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), QStringLiteral("Search files"));
        QCOMPARE(field->text(), QStringLiteral("mkv"));

        // Typing writes the store; the text stays on the next searchable screen.
        field->clear();
        QTest::keyClicks(field, "cache");
        QCOMPARE(store.searchText.get(), std::string("cache"));
        store.screen.set(Screen::temporary);
        ShellHarness::deliver();
        QVERIFY(field->isVisible());
        QCOMPARE(field->placeholderText(), QStringLiteral("Search caches"));
        QCOMPARE(field->text(), QStringLiteral("cache"));

        // A screen without search hides it; the text stays in the store.
        store.screen.set(Screen::dashboard);
        ShellHarness::deliver();
        QVERIFY(!field->isVisible());
        QCOMPARE(store.searchText.get(), std::string("cache"));

        // The store's text reaches the field without being written back.
        store.screen.set(Screen::apps);
        // Text made only of spaces reaches the field as it is, without being trimmed.
        store.searchText.set("  ");
        ShellHarness::deliver();
        QCOMPARE(field->text(), QStringLiteral("  "));
        QCOMPARE(field->placeholderText(), QStringLiteral("Search apps"));

        // Emptying it with the field's own clearing writes the empty text.
        field->setFocus();
        // Select all, then Backspace: the field's own clearing, as opposed to the clear() call
        // earlier in the test.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(store.searchText.get(), std::string());
    }

    void thePlaceholderHasNoSearchField() {
        ShellHarness harness;
        harness.store().screen.set(Screen::largeFiles);
        DetailView view(harness.context(), harness.screens);
        view.show();
        // Without a scan the view shows its placeholder, and the search field is hidden even on a
        // searchable screen.
        QVERIFY(view.showsPlaceholder());
        QVERIFY(!view.searchField()->isVisible());
    }
};

SPANWELL_UI_TEST(ListBarsTest)
#include "ListBarsTest.moc"
