// One Spanwell per session: a later launch finds the running one, which
// brings its window forward, and ends; two launches at once leave one, on the
// session bus or without one, and a launch with a bus finds one without.
#include <QCloseEvent>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/AppFixture.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/TestRegistry.h"

using namespace spanwell;
using namespace spanwell::testing;

namespace {

constexpr int processWait = 60'000;

// Places for the launches of one test: each launch has its own connection to
// the bus (as each process has), or no bus and a runtime folder they share.
class Places {
public:
    explicit Places(bool onBus) : onBus_(onBus) {}
    ~Places() {
        for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    }

    InstancePlace next() { return next(onBus_); }
    InstancePlace next(bool onBus) {
        InstancePlace place;
        place.busName = QStringLiteral("org.spanwell.Spanwell.Test%1").arg(QCoreApplication::applicationPid());
        place.runtimeFolder = runtime.path();
        if (onBus) {
            const QString name = QStringLiteral("launch%1").arg(connections_.size());
            connections_ << name;
            place.bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        }
        return place;
    }

    QTemporaryDir runtime;

private:
    bool onBus_;
    QStringList connections_;
};

// A session of the test's own for the real program: a private bus (or none),
// a runtime folder and a home, with the offscreen window system.
class Session {
public:
    explicit Session(bool withBus) {
        QDir(folder.path()).mkpath(QStringLiteral("home"));
        QDir(folder.path()).mkpath(QStringLiteral("root"));
        QDir(folder.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), folder.filePath(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("home/.local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("home/.config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("home/.cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("SPANWELL_ROOT"), folder.filePath(QStringLiteral("root")));
        QString bus = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("no-bus"));
        if (withBus) {
            daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                         QStringLiteral("--print-address=1")});
            if (daemon.waitForReadyRead(processWait)) bus = QString::fromUtf8(daemon.readLine()).trimmed();
        }
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    }

    ~Session() {
        for (QProcess* launch : {&daemon}) {
            if (launch->state() == QProcess::NotRunning) continue;
            launch->kill();
            launch->waitForFinished();
        }
    }

    bool busStarted() const { return daemon.state() == QProcess::Running; }

    // Starts the real program in this session; `withAddress` false: with no
    // bus address at all, on a display where the D-Bus library would start
    // a bus of its own, through the dbus-launch of `startsABus`.
    std::unique_ptr<QProcess> launch(bool withAddress = true) const {
        QProcessEnvironment launchEnvironment = environment;
        if (!withAddress) {
            launchEnvironment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
            launchEnvironment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
            launchEnvironment.insert(QStringLiteral("PATH"), startsABus() + QLatin1Char(':') +
                                                                 environment.value(QStringLiteral("PATH")));
        }
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(launchEnvironment);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(QStringLiteral(SPANWELL_BINARY_DIR "/spanwell"));
        return program;
    }

    // A folder holding a dbus-launch that only notes that it was asked to
    // start a bus (it is found on the PATH where the system has none).
    QString startsABus() const {
        const QString bin = folder.filePath(QStringLiteral("bin"));
        QFile script(bin + QStringLiteral("/dbus-launch"));
        if (!script.exists() && QDir(folder.path()).mkpath(QStringLiteral("bin")) && script.open(QIODevice::WriteOnly)) {
            script.write("#!/bin/sh\ntouch '" + QFile::encodeName(busWasStarted()) + "'\nexit 1\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return bin;
    }
    // A running instance listens in the runtime folder.
    bool isListening() const {
        return QFile::exists(folder.filePath(QStringLiteral("run/" SPANWELL_APP_ID ".socket")));
    }
    QString busWasStarted() const { return folder.filePath(QStringLiteral("bus-was-started")); }

    QTemporaryDir folder;
    QProcessEnvironment environment;
    QProcess daemon;
};

bool endedWithZero(QProcess& program) {
    return program.state() == QProcess::NotRunning && program.exitStatus() == QProcess::NormalExit &&
           program.exitCode() == 0;
}

}  // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void aLaterLaunchAsksTheRunningOneToShowItsWindow_data() {
        QTest::addColumn<bool>("onBus");
        QTest::newRow("on the session bus") << true;
        QTest::newRow("without a bus") << false;
    }
    void aLaterLaunchAsksTheRunningOneToShowItsWindow() {
        QFETCH(bool, onBus);
        if (onBus && !QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus to run on");
        Places places(onBus);
        std::unique_ptr<SingleInstance> first = SingleInstance::claim(places.next());
        QVERIFY(first->isFirst());
        int shown = 0;
        first->onShowRequested([&shown] { ++shown; });
        for (int launch = 1; launch <= 2; ++launch) {
            std::unique_ptr<SingleInstance> later = SingleInstance::claim(places.next());
            QVERIFY(!later->isFirst());
            QVERIFY(later->wasAnswered());
            QCOMPARE(shown, launch);
        }
        // Once the running one is gone, the next launch is the first again.
        first.reset();
        std::unique_ptr<SingleInstance> next = SingleInstance::claim(places.next());
        QVERIFY(next->isFirst());
    }

    void aRequestBeforeTheWindowExistsIsKept_data() { aLaterLaunchAsksTheRunningOneToShowItsWindow_data(); }
    void aRequestBeforeTheWindowExistsIsKept() {
        QFETCH(bool, onBus);
        if (onBus && !QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus to run on");
        Places places(onBus);
        std::unique_ptr<SingleInstance> first = SingleInstance::claim(places.next());
        for (int launch = 0; launch < 2; ++launch) QVERIFY(SingleInstance::claim(places.next())->wasAnswered());
        int shown = 0;
        first->onShowRequested([&shown] { ++shown; });
        QCOMPARE(shown, 1);
    }

    void aSocketLeftByAnInstanceThatDiedDoesNotCount() {
        Places places(false);
        const InstancePlace place = places.next();
        QFile left(place.runtimeFolder + QLatin1Char('/') + place.busName + QStringLiteral(".socket"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        std::unique_ptr<SingleInstance> first = SingleInstance::claim(place);
        QVERIFY(first->isFirst());
        int shown = 0;
        first->onShowRequested([&shown] { ++shown; });
        QVERIFY(SingleInstance::claim(places.next())->wasAnswered());
        QCOMPARE(shown, 1);
    }

    void theHiddenWindowComesBackWhenTheTrayGoes() {
        AppFixture fixture(true);
        OstrelApp& app = fixture.makeApp();
        MainWindow& window = app.mainWindow();
        window.show();
        QCloseEvent close;
        QCoreApplication::sendEvent(&window, &close);
        QVERIFY(!window.isVisible());
        fixture.trayThere = false;
        QTRY_VERIFY_WITH_TIMEOUT(window.isVisible(), processWait);
    }

    // The real program, twice at once, then once more, then ended as a session ends it.
    void twoLaunchesAtOnceLeaveOneInstance_data() { aLaterLaunchAsksTheRunningOneToShowItsWindow_data(); }
    void twoLaunchesAtOnceLeaveOneInstance() {
        QFETCH(bool, onBus);
        Session session(onBus);
        QVERIFY(!onBus || session.busStarted());
        std::unique_ptr<QProcess> launches[] = {session.launch(), session.launch()};
        QTRY_VERIFY_WITH_TIMEOUT(
            launches[0]->state() == QProcess::NotRunning || launches[1]->state() == QProcess::NotRunning, processWait);
        const bool firstEnded = launches[0]->state() == QProcess::NotRunning;
        QProcess& ended = *launches[firstEnded ? 0 : 1];
        QProcess& running = *launches[firstEnded ? 1 : 0];
        QVERIFY(endedWithZero(ended));
        QCOMPARE(running.state(), QProcess::Running);

        std::unique_ptr<QProcess> again = session.launch();
        QVERIFY(again->waitForFinished(processWait));
        QVERIFY(endedWithZero(*again));
        QCOMPARE(running.state(), QProcess::Running);

        running.terminate();
        QVERIFY(running.waitForFinished(processWait));
        QVERIFY(endedWithZero(running));
    }

    // A launch on the session's bus and one with no bus address share the
    // runtime folder, and so the one instance, whichever comes first.
    void launchesWithAndWithoutABusFindEachOther_data() {
        QTest::addColumn<bool>("firstOnBus");
        QTest::newRow("on the bus first") << true;
        QTest::newRow("without a bus first") << false;
    }
    void launchesWithAndWithoutABusFindEachOther() {
        QFETCH(bool, firstOnBus);
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus to run on");
        Places places(true);
        std::unique_ptr<SingleInstance> first = SingleInstance::claim(places.next(firstOnBus));
        QVERIFY(first->isFirst());
        int shown = 0;
        first->onShowRequested([&shown] { ++shown; });
        for (bool laterOnBus : {!firstOnBus, firstOnBus}) {
            std::unique_ptr<SingleInstance> later = SingleInstance::claim(places.next(laterOnBus));
            QVERIFY(!later->isFirst());
            QVERIFY(later->wasAnswered());
        }
        QCOMPARE(shown, 2);
    }

    // The real program, once on the bus and once with no bus address, in
    // turn; the one without an address starts no bus of its own.
    void theProgramWithAndWithoutABusIsOneInstance_data() { launchesWithAndWithoutABusFindEachOther_data(); }
    void theProgramWithAndWithoutABusIsOneInstance() {
        QFETCH(bool, firstOnBus);
        Session session(true);
        QVERIFY(session.busStarted());
        std::unique_ptr<QProcess> first = session.launch(firstOnBus);
        QTRY_VERIFY_WITH_TIMEOUT(session.isListening(), processWait);
        std::unique_ptr<QProcess> later = session.launch(!firstOnBus);
        QVERIFY(later->waitForFinished(processWait));
        QVERIFY(endedWithZero(*later));
        QCOMPARE(first->state(), QProcess::Running);

        first->terminate();
        QVERIFY(first->waitForFinished(processWait));
        QVERIFY(endedWithZero(*first));
        QVERIFY2(!QFile::exists(session.busWasStarted()), "a launch with no bus address started a bus");
    }
};

SPANWELL_UI_TEST(SingleInstanceTest)
#include "SingleInstanceTest.moc"
