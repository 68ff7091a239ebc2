/*
 * Tests FieldSignals, which turns writes to observable store Fields into Qt signals. A FakeBridge
 * relays each FakeStore field to a signal, with one signal shared by two fields. Writes only mark
 * signals as pending; one queued delivery in a later event-loop turn then emits each pending
 * signal once, in the order the relays were set up. The tests cover coalescing, the fields' notify
 * rules, ordering, writes made from slots, and a bridge that is destroyed or detached.
 */
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "app/bridge/FieldSignals.h"
#include "app/TableRow.h"
#include "app/TestRegistry.h"

using namespace spanwell;
using spanwell::testing::TableRow;

namespace {

// A small stand-in for the store: observable fields and operations that write them.
struct FakeStore {
    Field<int> count{0};
    Field<std::string> name;
    // Plain fields signal only when a write changes the value, as the "equal value is silent" case
    // shows; ticks uses Notify::everyWrite, so even a write of the same value signals.
    Field<int, Notify::everyWrite> ticks{0};
    Field<bool> busy{false};
};

class FakeBridge : public FieldSignals {
    Q_OBJECT
public:
    explicit FakeBridge(FakeStore& store) {
        relay(store.name, &FakeBridge::nameChanged);
        relay(store.count, &FakeBridge::countChanged);
        relay(store.ticks, &FakeBridge::ticksChanged);
        relay(store.busy, &FakeBridge::countChanged);  // one signal for two fields
    }

signals:
    void nameChanged();
    void countChanged();
    void ticksChanged();
};

}  // namespace

class FieldSignalsTest : public QObject {
    Q_OBJECT
private slots:
    // Writes inside one operation run no slot while the operation lasts; the three writes are
    // folded into one delivery at the next processEvents, and nothing stays pending after it.
    void noSlotRunsInsideAStoreOperation() {
        FakeStore store;
        FakeBridge bridge(store);
        int heard = 0;
        connect(&bridge, &FakeBridge::countChanged, this, [&] { ++heard; });
        auto operation = [&] {
            store.count.set(1);
            store.count.set(2);
            store.count.set(3);
            return heard;  // what the slot saw before the operation returned
        };
        QCOMPARE(operation(), 0);
        QCOMPARE(heard, 0);
        QCoreApplication::processEvents();
        QCOMPARE(heard, 1);  // three writes, one signal
        // deliveries() counts the bridge's delivery turns, here one.
        QCOMPARE(bridge.deliveries(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(heard, 1);
    }

    void signalsFollowTheFieldsRules() {
        struct Case {
            const char* what;
            std::function<void(FakeStore&)> write;
            int names, counts, ticks;
        };
        // Each case runs on a fresh store and bridge so that counts do not carry over; changing a
        // value and restoring it does not cancel the pending signal, and busy and count share
        // countChanged yet emit it only once.
        const Case cases[] = {
            {"an equal value is silent", [](FakeStore& s) { s.count.set(0); }, 0, 0, 0},
            {"a new value signals", [](FakeStore& s) { s.name.set("a"); }, 1, 0, 0},
            {"every write of an always-notifying field", [](FakeStore& s) { s.ticks.set(0); }, 0, 0, 1},
            {"two fields of one signal: once", [](FakeStore& s) { s.count.set(5); s.busy.set(true); }, 0, 1, 0},
            {"a change made in place", [](FakeStore& s) { s.name.modify([](std::string& n) { n += "x"; }); }, 1, 0, 0},
            {"changed and changed back still signals", [](FakeStore& s) { s.count.set(9); s.count.set(0); }, 0, 1, 0},
        };
        for (const auto& c : cases) {
            const TableRow tableRow(c, cases);
            FakeStore store;
            FakeBridge bridge(store);
            QSignalSpy names(&bridge, &FakeBridge::nameChanged);
            QSignalSpy counts(&bridge, &FakeBridge::countChanged);
            QSignalSpy ticks(&bridge, &FakeBridge::ticksChanged);
            c.write(store);
            QCoreApplication::processEvents();
            QVERIFY2(names.count() == c.names, c.what);
            QVERIFY2(counts.count() == c.counts, c.what);
            QVERIFY2(ticks.count() == c.ticks, c.what);
        }
    }

    // The writes go ticks, count, name, but the signals come name, count, ticks, which is the
    // order the constructor relayed the fields.
    void signalsComeInTheOrderTheyWereRelayed() {
        FakeStore store;
        FakeBridge bridge(store);
        QStringList heard;
        connect(&bridge, &FakeBridge::nameChanged, this, [&] { heard << "name"; });
        connect(&bridge, &FakeBridge::countChanged, this, [&] { heard << "count"; });
        connect(&bridge, &FakeBridge::ticksChanged, this, [&] { heard << "ticks"; });
        store.ticks.set(1);
        store.count.set(1);
        store.name.set("n");
        QCoreApplication::processEvents();
        QCOMPARE(heard, (QStringList{"name", "count", "ticks"}));
    }

    // A write made by a slot during a delivery is not emitted in that same delivery but queues a
    // second turn, so deliveries() reaches 2; QTRY_COMPARE keeps the event loop running until the
    // name signal arrives.
    void aWriteFromASlotIsHeardInTheNextTurn() {
        FakeStore store;
        FakeBridge bridge(store);
        QStringList heard;
        connect(&bridge, &FakeBridge::countChanged, this, [&] {
            heard << "count";
            store.name.set("written by a slot");
        });
        connect(&bridge, &FakeBridge::nameChanged, this, [&] { heard << "name"; });
        store.count.set(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QTRY_COMPARE(heard, (QStringList{"count", "name"}));
        QCOMPARE(bridge.deliveries(), 2);
    }

    // Destroying the bridge drops its queued delivery and ends its observing, so neither the write
    // before nor the write after reaches the slot.
    void aBridgeGoneBeforeItsTurnDeliversNothing() {
        FakeStore store;
        int heard = 0;
        {
            FakeBridge bridge(store);
            connect(&bridge, &FakeBridge::countChanged, this, [&] { ++heard; });
            store.count.set(1);  // delivery queued
        }
        store.count.set(2);  // the bridge stopped observing
        QCoreApplication::processEvents();
        QCOMPARE(heard, 0);
    }

    // detach() ends the observing, yet a change already pending is still delivered, and the store
    // can be destroyed before that delivery without the bridge touching its fields.
    void detachedFieldsAreNoLongerHeard() {
        auto store = std::make_unique<FakeStore>();
        FakeBridge bridge(*store);
        QSignalSpy counts(&bridge, &FakeBridge::countChanged);
        store->count.set(1);
        bridge.detach();
        store->count.set(2);
        store.reset();  // the fields may go now; the bridge does not touch them again
        QCoreApplication::processEvents();
        QCOMPARE(counts.count(), 1);  // the change before detach is still delivered
    }
};

SPANWELL_UI_TEST(FieldSignalsTest)
#include "FieldSignalsTest.moc"
