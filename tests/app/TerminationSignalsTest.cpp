/*
 * Checks that quitOnTerminationSignals runs the given quit from within the event loop for SIGTERM,
 * SIGINT and SIGHUP. An exit code of 0 proves the quit ran, since the five-second guard would exit
 * with 99.
 */
#include <signal.h>

#include <QTest>
#include <QTimer>

#include "app/TerminationSignals.h"
#include "app/TestRegistry.h"

using namespace spanwell;

class TerminationSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void aTerminationSignalCallsTheQuitGivenFromTheEventLoop() {
        int quits = 0;
        quitOnTerminationSignals([&quits] {
            ++quits;
            QCoreApplication::exit(0);
        });
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            guard.start(5000);
            // Raising the signal from a zero-delay timer makes it arrive while exec is running.
            QTimer::singleShot(0, [signal] { ::raise(signal); });
            QCOMPARE(QCoreApplication::exec(), 0);  // quit, not the five-second guard
        }
        QCOMPARE(quits, 3);
    }
};

SPANWELL_UI_TEST(TerminationSignalsTest)
#include "TerminationSignalsTest.moc"
