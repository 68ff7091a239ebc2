#pragma once

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace spanwell {

// Asks for folders; several may be chosen in one run. The raw bytes of each
// chosen path; nothing when the person cancels.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    virtual std::vector<std::string> pickFolders(QWidget* parent, const QString& title) = 0;
};

// Qt's own file dialog, whose folder list allows a selection of several.
class DialogFolderPicker final : public FolderPicker {
public:
    std::vector<std::string> pickFolders(QWidget* parent, const QString& title) override;
};

}  // namespace spanwell
