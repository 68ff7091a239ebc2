#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <functional>
#include <optional>
#include <string>

namespace spanwell {

// The icon for a desktop entry's Icon value: the file at an absolute path,
// else the theme's icon of that name; the theme's generic application icon
// when there is none of either (or no value).
QIcon iconForEntryValue(const std::optional<std::string>& value);

// Applications' icons, each looked up once per run. The desktop entries are
// read on a pool thread, so no window waits on the disk; until an icon is
// known the generic one stands in, and `found` tells the tables to repaint.
class AppIcons : public QObject {
    Q_OBJECT
public:
    // Finds the Icon value of an application's entry (on a pool thread).
    using Lookup = std::function<std::optional<std::string>(const std::string& appPath)>;

    explicit AppIcons(Lookup lookup, QObject* parent = nullptr);

    // The one set of the application, over the desktop entries of the current layout.
    static AppIcons& shared();

    QIcon icon(const std::string& appPath);

signals:
    void found();

private:
    Lookup lookup_;
    QHash<QByteArray, QIcon> known_;
    QHash<QByteArray, bool> pending_;
};

}  // namespace spanwell
