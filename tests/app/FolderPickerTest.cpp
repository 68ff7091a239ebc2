/*
 * Tests DialogFolderPicker::pickFolders through its real modal QFileDialog. A QTimer started
 * before the call fires inside the dialog's event loop, finds the dialog as the active modal
 * widget, and drives it the way a person would, either choosing several folders or cancelling. The
 * chosen folders come back as file-system-encoded paths.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/TestRegistry.h"
#include "app/desktop/FolderPicker.h"

using namespace spanwell;

class FolderPickerTest : public QObject {
    Q_OBJECT
private slots:
    void severalFoldersAreChosenInOneRun() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Three folders are made so that picking first and third skips one, which gives a
        // non-contiguous selection.
        for (const char* name : {"first", "second", "third"}) QVERIFY(QDir(root.path()).mkdir(QString::fromLatin1(name)));
        bool selected = false;
        // Plays the person: opens the temporary folder, picks two folders, confirms.
        auto* person = new QTimer(this);
        person->setInterval(20);
        // The timer keeps firing until the dialog is ready: shown, listing the temporary folder,
        // its model loaded with all three entries, and both targets laid out; each early return
        // waits for the next tick.
        connect(person, &QTimer::timeout, this, [&, person] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
            auto* model = dialog->findChild<QFileSystemModel*>();
            if (!list || !model) return;
            if (dialog->directory().absolutePath() != QDir(root.path()).absolutePath()) {
                // Moving the dialog to the temporary folder loads the folder asynchronously, so
                // the check repeats on the next tick.
                dialog->setDirectory(root.path());
                return;
            }
            QModelIndex first = model->index(root.filePath(QStringLiteral("first")));
            QModelIndex third = model->index(root.filePath(QStringLiteral("third")));
            QModelIndex shown = list->rootIndex();
            if (!first.isValid() || !third.isValid() || model->rowCount(shown) < 3) return;
            if (list->visualRect(first).isEmpty() || list->visualRect(third).isEmpty()) return;
            // Stopping before the clicks keeps the handler from running again while the dialog
            // closes.
            person->stop();
            // A click, then a Ctrl+click: the way a person picks two folders.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(first).center());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualRect(third).center());
            selected = true;
            QMetaObject::invokeMethod(dialog, "accept");  // as the Choose button does
        });
        person->start();
        DialogFolderPicker picker;
        std::vector<std::string> chosen = picker.pickFolders(nullptr, QStringLiteral("Exclude Folders"));
        person->stop();
        QVERIFY(selected);
        // Sorting makes the check independent of the order in which pickFolders returns the two
        // folders.
        std::sort(chosen.begin(), chosen.end());
        // QFile::encodeName gives the file-system bytes of each path, the form the picker is
        // expected to return.
        QCOMPARE(chosen, (std::vector<std::string>{QFile::encodeName(root.filePath("first")).toStdString(),
                                                   QFile::encodeName(root.filePath("third")).toStdString()}));
    }

    void cancellingChoosesNothing() {
        // The single shot fires 50 ms into the dialog's modal loop and rejects the dialog as
        // Cancel would, so pickFolders returns an empty list.
        QTimer::singleShot(50, this, [] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        DialogFolderPicker picker;
        QVERIFY(picker.pickFolders(nullptr, QStringLiteral("Exclude Folders")).empty());
    }
};

SPANWELL_UI_TEST(FolderPickerTest)
#include "FolderPickerTest.moc"
