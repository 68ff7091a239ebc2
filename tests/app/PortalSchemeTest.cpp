#include <QSignalSpy>
#include <QTest>

#include "app/BusFakes.h"
#include "app/TestRegistry.h"
#include "app/desktop/SystemColorScheme.h"

using namespace spanwell;
using namespace spanwell::testing;

// Kept apart from the other desktop services' tests: this class runs in a
// process of its own, where nothing has named the bus's variant type before
// the colour scheme subscribes, as in the application.
class PortalSchemeTest : public QObject {
    Q_OBJECT
private slots:
    void aChangeOfTheDesktopsSchemeIsHeard() {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no session bus (CTest runs this under dbus-run-session where it is installed)");
        // Subscribed before the portal's service is on the bus, as when the
        // portal is started on demand.
        PortalColorScheme scheme(QDBusConnection::sessionBus());
        QCOMPARE(scheme.preference(), std::optional<ColorScheme>());
        QSignalSpy changed(&scheme, &SystemColorScheme::changed);
        auto* settings = new FakePortalSettings;
        BusFake portal(QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
                       settings);
        if (!portal.ok()) QSKIP("the desktop's own portal holds the name");
        QMetaObject::invokeMethod(settings, "announce", Qt::QueuedConnection, Q_ARG(uint, 1));
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(scheme.preference(), std::optional<ColorScheme>(ColorScheme::dark));
        QMetaObject::invokeMethod(settings, "announce", Qt::QueuedConnection, Q_ARG(uint, 2));
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(scheme.preference(), std::optional<ColorScheme>(ColorScheme::light));
    }
};

SPANWELL_UI_TEST(PortalSchemeTest)
#include "PortalSchemeTest.moc"
