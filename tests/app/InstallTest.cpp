/*
 * Tests the install step from start to finish: it runs cmake --install for the build tree into a
 * temporary prefix, then checks that the programs there run and that the icon, desktop entry,
 * AppStream metadata and manual pages are under share/ with the expected content. The cmake path,
 * build folder, app id, version and module path come in as compile-time macros.
 */
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <map>

#include "app/TestRegistry.h"
#include "platform/DesktopEntry.h"

using namespace spanwell;

namespace {

// The texts of the metadata file's plain elements, by name, and the version
// of its release.
std::map<QString, QString> metadataTexts(const QByteArray& xml) {
    std::map<QString, QString> texts;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // Only start elements matter; readNext walks through every token until the end of the
        // document or an error.
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = reader.name().toString();
        // A release element contributes its version attribute, and a plain element its text
        // through readElementText, which also moves past the end tag; a name seen twice keeps the
        // last text read.
        if (name == QLatin1String("release")) texts[name] = reader.attributes().value(QLatin1String("version")).toString();
        for (const char* plain : {"id", "name", "summary", "launchable", "project_license", "metadata_license"})
            if (name == QLatin1String(plain)) texts[name] = reader.readElementText();
    }
    // A parse error is stored under "error"; the caller's texts["error"] otherwise inserts an
    // empty QString, so comparing it with QString() passes only when parsing succeeded.
    if (reader.hasError()) texts[QStringLiteral("error")] = reader.errorString();
    return texts;
}

}  // namespace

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
        // Waits up to 60 seconds for the install, and a failure reports the install's stderr.
        QVERIFY(install.waitForFinished(60000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

        for (const char* program : {"bin/spanwell", "bin/spanwell-drive"}) {
            QFileInfo installed(prefix.filePath(QString::fromLatin1(program)));
            QVERIFY2(installed.isFile() && installed.isExecutable(), program);
        }
        // The program finds the window's module where the install put it, not
        // in the build folder: it answers from the module's code.
        QVERIFY(QFileInfo(prefix.filePath(QStringLiteral(SPANWELL_WINDOW_MODULE_INSTALLED))).isFile());
        QProcess version;
        // The installed program must print "spanwell" and the project version, compared after
        // trailing whitespace is trimmed.
        version.start(prefix.filePath(QStringLiteral("bin/spanwell")), {QStringLiteral("--version")});
        QVERIFY(version.waitForFinished(30000));
        QVERIFY2(version.exitCode() == 0, version.readAllStandardError().constData());
        QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("spanwell " SPANWELL_PROJECT_VERSION));
        QFile icon(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/spanwell.svg")));
        QVERIFY(icon.open(QIODevice::ReadOnly));
        QVERIFY(icon.readAll().contains("<svg"));

        // The entry and the metadata are named after the application's id.
        const QString id = QStringLiteral(SPANWELL_APP_ID);
        QFile entryFile(prefix.filePath(QStringLiteral("share/applications/") + id + QStringLiteral(".desktop")));
        QVERIFY(entryFile.open(QIODevice::ReadOnly));
        // parse gives an empty optional when the entry cannot be read, so the later checks depend
        // on the has_value check.
        auto entry = DesktopEntryFile::parse(entryFile.readAll().toStdString());
        QVERIFY(entry.has_value());
        QCOMPARE(entry->string(desktopEntryGroup, "Type"), std::optional<std::string>("Application"));
        QCOMPARE(entry->string(desktopEntryGroup, "Name"), std::optional<std::string>("Spanwell"));
        QCOMPARE(entry->string(desktopEntryGroup, "Exec"), std::optional<std::string>("spanwell"));
        QCOMPARE(entry->string(desktopEntryGroup, "Icon"), std::optional<std::string>("spanwell"));
        QCOMPARE(entry->boolean(desktopEntryGroup, "Terminal"), std::optional<bool>(false));
        auto categories = entry->stringList(desktopEntryGroup, "Categories");
        QVERIFY(categories && !categories->empty());
        // One main category, so that menus list the application once.
        const std::vector<std::string> main = {"AudioVideo", "Audio",  "Video",    "Development", "Education", "Game",
                                               "Graphics",   "Network", "Office", "Science",     "Settings",  "System",
                                               "Utility"};
        // Exactly one listed main category must appear, while any other categories may sit beside
        // it.
        QCOMPARE(std::count_if(categories->begin(), categories->end(),
                               [&](const std::string& c) { return std::find(main.begin(), main.end(), c) != main.end(); }),
                 1);

        QFile metadata(prefix.filePath(QStringLiteral("share/metainfo/") + id + QStringLiteral(".metainfo.xml")));
        QVERIFY(metadata.open(QIODevice::ReadOnly));
        std::map<QString, QString> texts = metadataTexts(metadata.readAll());
        QCOMPARE(texts[QStringLiteral("error")], QString());
        QCOMPARE(texts[QStringLiteral("id")], id);
        QCOMPARE(texts[QStringLiteral("launchable")], id + QStringLiteral(".desktop"));
        QCOMPARE(texts[QStringLiteral("name")], QStringLiteral("Spanwell"));
        QCOMPARE(texts[QStringLiteral("project_license")], QStringLiteral("GPL-3.0-or-later"));
        QCOMPARE(texts[QStringLiteral("release")], QStringLiteral(SPANWELL_PROJECT_VERSION));

        for (const char* page : {"share/man/man1/spanwell.1", "share/man/man1/spanwell-drive.1"}) {
            QFile manual(prefix.filePath(QString::fromLatin1(page)));
            QVERIFY2(manual.open(QIODevice::ReadOnly), page);
            // Each manual page must begin with a ".TH " title line.
            QVERIFY2(manual.readLine().startsWith(".TH "), page);
        }
    }
};

SPANWELL_UI_TEST(InstallTest)
#include "InstallTest.moc"
