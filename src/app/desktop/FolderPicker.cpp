#include "app/desktop/FolderPicker.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace spanwell {

std::vector<std::string> DialogFolderPicker::pickFolders(QWidget* parent, const QString& title) {
    // The desktop's own dialogs choose one folder at a time; Qt's dialog takes
    // several once its views allow an extended selection.
    QFileDialog dialog(parent, title, QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The folder list and the detail view (not the sidebar of places).
    for (const char* name : {"listView", "treeView"})
        if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(name)))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::string> folders;
    for (const QString& chosen : dialog.selectedFiles()) folders.push_back(QFile::encodeName(chosen).toStdString());
    return folders;
}

}  // namespace spanwell
