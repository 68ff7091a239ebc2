#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QUrl>
#include <functional>
#include <string>

namespace spanwell {

// Shows a file or folder selected in the file manager.
class FileRevealer {
public:
    virtual ~FileRevealer() = default;
    // `path` holds the raw bytes of the file's path.
    virtual void reveal(const std::string& path) = 0;
};

// The file manager's own service (org.freedesktop.FileManager1 ShowItems, with
// the item selected); where the bus or the service is missing or refuses, the
// item's folder is opened through the desktop's URL handler instead.
class DesktopFileRevealer final : public QObject, public FileRevealer {
    Q_OBJECT
public:
    using OpenUrl = std::function<bool(const QUrl&)>;
    DesktopFileRevealer(QDBusConnection bus, OpenUrl openUrl, QObject* parent = nullptr);

    void reveal(const std::string& path) override;

signals:
    void shownInFileManager();
    void openedFolder(const QUrl& folder);

private:
    void openParentFolder(const std::string& path);

    QDBusConnection bus_;
    OpenUrl openUrl_;
};

// The file URL of a raw path: every byte survives (percent-encoded).
QUrl fileUrl(const std::string& path);

}  // namespace spanwell
