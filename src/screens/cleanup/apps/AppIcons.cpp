/*
 * Resolves applications' icons for the tables: a desktop entry's Icon value becomes a QIcon from a
 * file or the theme, and AppIcons caches one per application path. A request for an unknown path
 * starts a single lookup on the global thread pool and returns the generic icon meanwhile; the
 * result is stored and `found` emitted back on the application object's thread.
 */
#include "screens/cleanup/apps/AppIcons.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include "platform/Layout.h"
#include "services/AppIconName.h"

namespace spanwell {

QIcon iconForEntryValue(const std::optional<std::string>& value) {
    // An empty or missing value falls through to the generic icon; a value starting with '/' is
    // used only if it names an existing file that loads, anything else is tried as a theme name.
    if (value && !value->empty()) {
        const QString text = QString::fromStdString(*value);
        if (text.startsWith(QLatin1Char('/'))) {
            if (QFileInfo(text).isFile()) {
                QIcon icon(text);
                if (!icon.isNull()) return icon;
            }
        } else if (QIcon themed = QIcon::fromTheme(text); !themed.isNull()) {
            return themed;
        }
    }
    // The theme's generic application: its neutral "other applications" mark
    // (the executable-file icon reads as a warning in several themes), else that.
    return QIcon::fromTheme(QStringLiteral("applications-other"),
                            QIcon::fromTheme(QStringLiteral("application-x-executable")));
}

AppIcons::AppIcons(Lookup lookup, QObject* parent) : QObject(parent), lookup_(std::move(lookup)) {}

AppIcons& AppIcons::shared() {
    // Made once and never destroyed: a pool thread may still answer at exit.
    static AppIcons* icons =
        new AppIcons([](const std::string& appPath) { return appIconName(appPath, Layout::current()); });
    return *icons;
}

QIcon AppIcons::icon(const std::string& appPath) {
    const QByteArray key = QByteArray::fromStdString(appPath);
    if (auto known = known_.constFind(key); known != known_.constEnd()) return *known;
    // Repeat requests while a lookup is pending start no second one and also get the generic icon.
    if (!pending_.contains(key)) {
        pending_.insert(key, true);
        QPointer<AppIcons> self(this);
        // The task works on copies of the lookup and path and carries only a QPointer; the queued
        // call runs the insertion on the application object's thread and skips it if this AppIcons
        // is gone.
        QThreadPool::globalInstance()->start([self, lookup = lookup_, appPath, key] {
            std::optional<std::string> value = lookup(appPath);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, key, value] {
                    if (!self) return;
                    // A lookup that finds nothing is cached as the generic icon, so it is not
                    // tried again.
                    self->known_.insert(key, iconForEntryValue(value));
                    self->pending_.remove(key);
                    emit self->found();
                },
                Qt::QueuedConnection);
        });
    }
    return iconForEntryValue(std::nullopt);
}

}  // namespace spanwell
