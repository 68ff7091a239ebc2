#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/TestRegistry.h"
#include "platform/DesktopEntry.h"

using namespace spanwell;

class InstallTest : public QObject {
    Q_OBJECT
private slots:
    void installingPutsTheProgramsTheEntryAndTheIconInPlace() {
        QTemporaryDir prefix;
        QVERIFY(prefix.isValid());
        QProcess install;
        install.start(QStringLiteral(SPANWELL_CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(SPANWELL_BINARY_DIR), QStringLiteral("--prefix"),
                       prefix.path()});
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        for (const char* program : {"bin/spanwell", "bin/spanwell-drive"}) {
            QFileInfo installed(prefix.filePath(QString::fromLatin1(program)));
            QVERIFY2(installed.isFile() && installed.isExecutable(), program);
        }
        QFile icon(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/spanwell.svg")));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));

        QFile entryFile(prefix.filePath(QStringLiteral("share/applications/spanwell.desktop")));
        QVERIFY(entryFile.open(QIODevice::ReadOnly));
        auto entry = DesktopEntryFile::parse(entryFile.readAll().toStdString());
        QVERIFY(entry.has_value());
        QCOMPARE(entry->string(desktopEntryGroup, "Type"), std::optional<std::string>("Application"));
        QCOMPARE(entry->string(desktopEntryGroup, "Name"), std::optional<std::string>("Spanwell"));
        QCOMPARE(entry->string(desktopEntryGroup, "Exec"), std::optional<std::string>("spanwell"));
        QCOMPARE(entry->string(desktopEntryGroup, "Icon"), std::optional<std::string>("spanwell"));
        QCOMPARE(entry->boolean(desktopEntryGroup, "Terminal"), std::optional<bool>(false));
        auto categories = entry->stringList(desktopEntryGroup, "Categories");
        QVERIFY(categories && !categories->empty());
    }
};

SPANWELL_UI_TEST(InstallTest)
#include "InstallTest.moc"
