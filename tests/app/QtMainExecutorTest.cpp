/*
 * Checks QtMainExecutor. Jobs from post run later in the event loop, in posting order and on the
 * executor's thread, even when another thread posts them. Timers from postAfter fire by delay,
 * with ties kept in posting order, and the executor counts them on the boot clock. Work still
 * pending when the executor is destroyed is dropped. Each check polls with QTRY_* because nothing
 * runs until the event loop turns.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>
#include <thread>

#include "app/bridge/QtMainExecutor.h"
#include "app/TestRegistry.h"

using namespace spanwell;
using namespace std::chrono_literals;

namespace {

// The clock ids of this process's timerfds, from /proc/self/fdinfo.
QList<int> timerClockIds() {
    QList<int> ids;
    // Each file in /proc/self/fdinfo stands for one open descriptor, and only a timerfd's file has
    // a clockid: line, so other descriptors add nothing.
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fdinfo")).entryList(QDir::Files)) {
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        if (!info.open(QIODevice::ReadOnly)) continue;
        // mid(8) skips the eight characters of "clockid:", which leaves the numeric clock id.
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("clockid:")) ids << line.mid(8).trimmed().toInt();
    }
    return ids;
}

}  // namespace

class QtMainExecutorTest : public QObject {
    Q_OBJECT
private slots:
    void jobsRunInTheEventLoopInPostingOrder() {
        QtMainExecutor executor;
        QStringList ran;
        executor.post([&] { ran << "a"; });
        executor.post([&] {
            ran << "b";
            executor.post([&] { ran << "d"; });  // posted while running: after what waits already
        });
        executor.post([&] { ran << "c"; });
        QVERIFY(ran.isEmpty());  // nothing runs inside post()
        QTRY_COMPARE(ran, (QStringList{"a", "b", "c", "d"}));
    }

    void aJobPostedFromAnotherThreadRunsOnTheExecutorsThread() {
        QtMainExecutor executor;
        QThread* ranOn = nullptr;
        std::thread poster([&] { executor.post([&] { ranOn = QThread::currentThread(); }); });
        poster.join();
        QTRY_VERIFY(ranOn != nullptr);
        QCOMPARE(ranOn, QThread::currentThread());
    }

    void timersCountOnTheBootClock() {
        QList<int> before = timerClockIds();
        QtMainExecutor executor;
        QList<int> after = timerClockIds();
        // Removing each earlier id once leaves only the timerfds that constructing the executor
        // opened, and the check expects exactly one of them.
        for (int id : before) after.removeOne(id);
        QCOMPARE(after, QList<int>{CLOCK_BOOTTIME});  // the clock that goes on counting through a suspend
        QCOMPARE(&executor.clock(), &bootClock());
    }

    void timersRunAfterTheirDelayInTheirOrder() {
        QtMainExecutor executor;
        QStringList ran;
        Instant start = bootClock().now();
        Instant firstRan{};
        executor.postAfter(60ms, [&] { ran << "late"; });
        executor.postAfter(20ms, [&] {
            firstRan = bootClock().now();
            ran << "early-1";
        });
        executor.postAfter(20ms, [&] { ran << "early-2"; });  // same moment: posting order
        executor.postAfter(-5s, [&] { ran << "overdue"; });   // a delay in the past runs at once
        // All four timers are still pending, the overdue one included, because none can fire
        // before the event loop turns.
        QCOMPARE(executor.timerCount(), size_t(4));
        QTRY_COMPARE(ran, (QStringList{"overdue", "early-1", "early-2", "late"}));
        // Both times come from the same boot clock, so the 20 ms delay must be a lower bound: the
        // timer may fire late but never early.
        QVERIFY(firstRan - start >= 20ms);
        QCOMPARE(executor.timerCount(), size_t(0));
    }

    void aTimerPostedFromAnotherThreadRuns() {
        QtMainExecutor executor;
        bool ran = false;
        std::thread poster([&] { executor.postAfter(5ms, [&] { ran = true; }); });
        poster.join();
        QTRY_VERIFY(ran);
    }

    void jobsAndTimersLeftAtDestructionAreDropped() {
        bool ran = false;
        {
            QtMainExecutor executor;
            executor.post([&] { ran = true; });
            executor.postAfter(1ms, [&] { ran = true; });
        }
        // Waits 30 ms, well past the 1 ms timer, so any job that outlived its executor would have
        // run by now.
        QTest::qWait(30);
        QVERIFY(!ran);
    }
};

SPANWELL_UI_TEST(QtMainExecutorTest)
#include "QtMainExecutorTest.moc"
