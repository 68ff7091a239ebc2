/*
 * Works out the scheme from the person's preference, the desktop's stated preference and the
 * platform palette, and pushes it to the application palette and to every registered window
 * whenever the preference or the desktop changes. The palettes it replaced are put back when the
 * manager is destroyed.
 */
#include "app/AppearanceManager.h"

#include <QApplication>
#include <QToolTip>
#include <QWidget>

#include "app/desktop/SystemColorScheme.h"

namespace spanwell {

AppearanceManager::AppearanceManager(SystemColorScheme* system, QPalette platformPalette, QObject* parent)
    : QObject(parent),
      system_(system),
      platformPalette_(std::move(platformPalette)),
      applied_(scheme()),
      previousApplication_(QApplication::palette()),
      previousToolTips_(QToolTip::palette()) {
    if (system_) connect(system_, &SystemColorScheme::changed, this, &AppearanceManager::apply);
    applyToApplication(*applied_);
}

AppearanceManager::~AppearanceManager() {
    QApplication::setPalette(previousApplication_);
    QToolTip::setPalette(previousToolTips_);
}

void AppearanceManager::setPreference(AppearancePreference preference) {
    preference_ = preference;
    apply();
}

ColorScheme AppearanceManager::scheme() const {
    return resolveScheme(preference_, system_ ? system_->preference() : std::nullopt, platformPalette_);
}

void AppearanceManager::addWindow(QWidget* window) {
    windows_.emplace_back(window);
    applyScheme(*window, scheme());
}

void AppearanceManager::apply() {
    ColorScheme now = scheme();
    // A QPointer turns null when its window is destroyed, so dead windows are dropped here before
    // being dereferenced below.
    std::erase_if(windows_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    applyToApplication(now);
    for (auto& window : windows_) applyScheme(*window, now);
    // applied_ starts at the constructor's scheme, so schemeChanged fires only on a real switch,
    // not on every desktop signal or setPreference call.
    if (applied_ != now) {
        applied_ = now;
        emit schemeChanged(now);
    }
}

}  // namespace spanwell
