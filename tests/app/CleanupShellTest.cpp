/*
 * Checks how a finished cleanup turns into a desktop notification and how the cleanup sheet
 * follows the cleanup phase. The pure cleanupNotification function is tested against a table of
 * finished cleanups. RootView and MainWindow are then driven through a ShellHarness: a test writes
 * to store fields such as lastOutcome, finishedCleanup or cleanupPhase, calls
 * ShellHarness::deliver, and only then checks the result. Posted notifications are read back from
 * the harness's RecordingNotifications, or in one test from a FakeNotificationServer that holds
 * the desktop notification name on the session bus. The last test drives CleanupSheetHost directly
 * and counts how often it calls its dismiss callback on Escape and on close events.
 */
#include <QCloseEvent>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>

#include "app/BusFakes.h"
#include "app/CleanupNotification.h"
#include "app/sheet/CleanupSheetHost.h"
#include "app/MainWindow.h"
#include "app/RootView.h"
#include "app/ShellHarness.h"
#include "app/sheet/ConfirmStep.h"
#include "app/sheet/ProgressStep.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"
#include "app/desktop/Notifications.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

// A cleanup run with the Trash switch `usedTrash`, of which `trashed` items
// (and `trashedBytes`) went to the Trash and the rest were deleted.
FinishedCleanup ran(int64_t bytes, int64_t items, bool automatic, bool usedTrash, int64_t trashed,
                    int64_t trashedBytes) {
    // Only these six fields are set, and every other field keeps its default value, so each case
    // differs only in what the arguments give.
    FinishedCleanup done;
    done.outcome.bytesFreed = bytes;
    done.outcome.itemsRemoved = items;
    done.outcome.itemsTrashed = trashed;
    done.outcome.bytesTrashed = trashedBytes;
    done.automatic = automatic;
    done.usedTrash = usedTrash;
    return done;
}

// Every item went where the switch said.
FinishedCleanup finished(int64_t bytes, int64_t items, bool automatic, bool usedTrash) {
    // With the switch on, all items and bytes count as trashed; with it off, none do. For example,
    // finished(2'000, 1, false, true) gives itemsTrashed 1 and bytesTrashed 2'000.
    return ran(bytes, items, automatic, usedTrash, usedTrash ? items : 0, usedTrash ? bytes : 0);
}

// Flattens each posted notification into "title | body", in posting order, so a whole sequence can
// be checked with one QStringList comparison.
QStringList posted(const RecordingNotifications& notifications) {
    QStringList texts;
    for (const auto& p : notifications.posted) texts << p.title + QStringLiteral(" | ") + p.body;
    return texts;
}

}  // namespace

class CleanupShellTest : public QObject {
    Q_OBJECT
private slots:
    void theNotificationSaysWhatTheCleanupDid() {
        const std::string trashBody = " moved to the Trash. Empty it to reclaim the space for good.";
        // bytesFreed and itemsRemoved are totals that include the trashed share. In the "both"
        // row, 1'500'000 bytes and 4 items, of which 500'000 bytes and 1 item were trashed, give
        // "1 MB freed" and "3 items removed".
        const struct {
            const char* name;
            std::optional<FinishedCleanup> finished;
            bool notifyAfter;
            std::optional<NotificationText> text;
        } cases[] = {
            {"moved to the Trash", finished(1'500'000, 3, false, true), true,
             NotificationText{"1.5 MB moved to the Trash", "3 items" + trashBody}},
            {"removed", finished(1'500'000, 3, false, false), true, NotificationText{"1.5 MB freed", "3 items removed."}},
            {"one item", finished(2'000, 1, false, true), true, NotificationText{"2 KB moved to the Trash", "1 item" + trashBody}},
            {"one item removed", finished(2'000, 1, false, false), true, NotificationText{"2 KB freed", "1 item removed."}},
            // Caches are deleted with the Trash switch on: nothing is in the Trash to empty.
            {"caches with the Trash on", ran(900'000, 1, false, true, 0, 0), true,
             NotificationText{"900 KB freed", "1 item removed."}},
            {"both", ran(1'500'000, 4, false, true, 1, 500'000), true,
             NotificationText{"1 MB freed, 500 KB moved to the Trash",
                              "3 items removed and 1 item moved to the Trash. Empty it to reclaim the rest of the space."}},
            {"automatic cleanups remove", finished(0, 0, true, false), true,
             NotificationText{"Zero KB freed", "0 items removed."}},
            {"notifications off", finished(1'500'000, 3, false, true), false, std::nullopt},
            {"no cleanup", std::nullopt, true, std::nullopt},
        };
        // Each row's name is the failure message, so a mismatch names the case that broke.
        for (const auto& c : cases) QVERIFY2(cleanupNotification(c.finished, c.notifyAfter) == c.text, c.name);
    }

    void theRootViewPostsOncePerFinishedCleanup() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        // RootView is built before any store write, so every later change and its posting can be
        // seen.
        RootView root(harness.context(), harness.screens);
        RecordingNotifications& notifications = *harness.desktop.notifications;

        // A failed removal of a browsed folder leaves an outcome, but no finished cleanup: nothing is posted.
        CleanupOutcome failedRemoval;
        failedRemoval.failures = {"~/Videos"};
        store.lastOutcome.set(failedRemoval);
        // Each store write is followed by deliver() before the check, so the notifications are
        // read only after the write has been handed on.
        ShellHarness::deliver();
        QCOMPARE(posted(notifications), QStringList{});

        store.finishedCleanup.set(finished(1'500'000, 3, false, true));
        ShellHarness::deliver();
        QCOMPARE(posted(notifications),
                 QStringList{"1.5 MB moved to the Trash | 3 items moved to the Trash. Empty it to reclaim the space for good."});

        // An automatic cleanup always removes, whatever "useTrash" says.
        harness.settings().set("useTrash", true);
        // The text follows this FinishedCleanup's usedTrash of false, not the useTrash setting
        // that was just turned on.
        store.finishedCleanup.set(finished(2'000, 2, true, false));
        ShellHarness::deliver();
        // value(1) takes the second posted text. It gives an empty string, rather than failing, if
        // fewer than two were posted.
        QCOMPARE(posted(notifications).value(1), QStringLiteral("2 KB freed | 2 items removed."));

        // The setting is read when a cleanup finishes.
        harness.settings().set("notifyAfter", false);
        store.finishedCleanup.set(finished(10, 1, true, false));
        ShellHarness::deliver();
        // The count is still two: with notifyAfter off, the third cleanup was not posted.
        QCOMPARE(notifications.posted.size(), 2);
        harness.settings().set("notifyAfter", true);
        // A cleared value posts nothing; the next cleanup posts again, also when equal to the last.
        store.finishedCleanup.set(std::nullopt);
        ShellHarness::deliver();
        // Clearing finishedCleanup is not a cleanup, so the count stays at two.
        QCOMPARE(notifications.posted.size(), 2);
        store.finishedCleanup.set(finished(1'500'000, 3, false, true));
        store.finishedCleanup.set(finished(1'500'000, 3, false, true));
        ShellHarness::deliver();
        QCOMPARE(notifications.posted.size(), 3);  // two writes in one turn are one cleanup told once
    }

    void exactlyOneNotificationReachesTheDesktopService() {
        // D-Bus calls need a session bus, so without one the test is skipped rather than failed.
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (CTest runs this under dbus-run-session where it is installed)");
        auto* server = new FakeNotificationServer;
        BusFake fake(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                     server);
        // If the fake could not take the well-known name, the call would reach the real desktop
        // service instead, so the test skips.
        if (!fake.ok()) QSKIP("the desktop's own notification service holds the name");
        ShellHarness harness;
        // The recording fake is replaced by the D-Bus implementation before RootView is built, so
        // the view posts through the bus.
        harness.desktop.services.notifications = std::make_unique<DBusNotifications>(QDBusConnection::sessionBus());
        // The static_cast holds because the pointer was assigned a DBusNotifications just above.
        auto* notifications = static_cast<DBusNotifications*>(harness.desktop.services.notifications.get());
        QSignalSpy delivered(notifications, &DBusNotifications::delivered);
        RootView root(harness.context(), harness.screens);
        harness.store().finishedCleanup.set(finished(1'500'000, 3, true, false));
        // QTRY_COMPARE polls, processing events, until the delivered signal has fired once or its
        // timeout runs out.
        QTRY_COMPARE(delivered.count(), 1);
        // A further 100 ms wait gives a second, duplicate call time to arrive before the server's
        // calls are counted.
        QTest::qWait(100);
        const auto calls = server->calls();
        QCOMPARE(calls.size(), 1);
        // This is an automatic cleanup with usedTrash false, so the summary and body use the
        // "freed" and "removed" wording from the table.
        QCOMPARE(calls[0].summary, QStringLiteral("1.5 MB freed"));
        QCOMPARE(calls[0].body, QStringLiteral("3 items removed."));
    }

    void theSheetFollowsThePhase() {
        ShellHarness harness;
        OstrelStore& store = harness.store();
        // A full MainWindow is used because the checks below need the sheet to be window-modal and
        // parented to the window.
        MainWindow window(harness.context(), harness.screens);
        window.show();
        RootView* root = window.rootView();
        // No sheet exists before any phase has been set.
        QVERIFY(!root->sheet());
        store.cleanupPhase.set(CleanupPhase::confirming);
        ShellHarness::deliver();
        CleanupSheetHost* sheet = root->sheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), &window);
        QVERIFY(qobject_cast<ConfirmStep*>(sheet->content()));
        // QPointer becomes null when its widget is destroyed, which shows whether the confirm step
        // was released.
        QPointer<QWidget> confirming = sheet->content();
        store.cleanupPhase.set(CleanupPhase::running);
        ShellHarness::deliver();
        QVERIFY(qobject_cast<ProgressStep*>(sheet->content()));
        // Flushing deferred deletes carries out any pending deleteLater, so the QPointer is null
        // if the replaced content was released that way.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(confirming.isNull());  // a new phase, a new sheet
        store.cleanupPhase.set(std::nullopt);
        ShellHarness::deliver();
        // Clearing the phase hides the same host object and leaves it with no content, so the
        // pointer taken earlier stays usable for these checks.
        QVERIFY(!sheet->isVisible());
        QVERIFY(!sheet->content());
    }

    void whileTheCleanupRunsNothingButStopEndsTheSheet() {
        const struct {
            CleanupPhase phase;
            bool dismissed;
        } cases[] = {{CleanupPhase::confirming, true}, {CleanupPhase::running, false}, {CleanupPhase::finished, true}};
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            QWidget parent;
            int asked = 0;
            // The callback counts dismissal requests; the sheet never acts on Escape or close by
            // itself.
            CleanupSheetHost sheet([&asked] { ++asked; }, &parent);
            sheet.present(c.phase, new QWidget);
            QVERIFY(sheet.isVisible());
            // Escape asks for dismissal in the confirming and finished phases, but not while
            // running.
            QTest::keyClick(&sheet, Qt::Key_Escape);
            QCOMPARE(asked, c.dismissed ? 1 : 0);
            QCloseEvent close;
            // The close event is sent straight to the sheet, so its close handling runs without a
            // window manager.
            QCoreApplication::sendEvent(&sheet, &close);
            QCOMPARE(asked, c.dismissed ? 2 : 0);
            // The sheet never hides itself: it goes when the store clears the phase.
            QVERIFY(sheet.isVisible());
            // The close event is left unaccepted in every phase, so a window close never ends the
            // sheet.
            QVERIFY(!close.isAccepted());
            // withdraw is the one call here that hides the sheet.
            sheet.withdraw();
            QVERIFY(!sheet.isVisible());
        }
    }
};

SPANWELL_UI_TEST(CleanupShellTest)
#include "CleanupShellTest.moc"
