#pragma once

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <vector>

#include "app/style/Appearance.h"

namespace spanwell {

class SystemColorScheme;

// Keeps the application in the scheme the person chose: light, dark, or the
// desktop's (its stated preference, else the lightness of the platform
// palette), following the desktop when it changes. The scheme is the
// application's palette, so that every menu, dialog, message box and tooltip
// shows it, and each added window's own; the application's palette is given
// back when the manager goes.
class AppearanceManager : public QObject {
    Q_OBJECT
public:
    // `platformPalette` is the palette the platform gave the application
    // before any of ours was set.
    AppearanceManager(SystemColorScheme* system, QPalette platformPalette, QObject* parent = nullptr);
    ~AppearanceManager() override;

    void setPreference(AppearancePreference preference);
    AppearancePreference preference() const { return preference_; }
    ColorScheme scheme() const;

    // Applies the scheme to the window now and on every change; a window that
    // is destroyed is forgotten.
    void addWindow(QWidget* window);

signals:
    void schemeChanged(spanwell::ColorScheme scheme);

private:
    void apply();

    SystemColorScheme* system_;
    QPalette platformPalette_;
    AppearancePreference preference_ = AppearancePreference::system;
    std::vector<QPointer<QWidget>> windows_;
    std::optional<ColorScheme> applied_;
    QPalette previousApplication_;
    QPalette previousToolTips_;
};

}  // namespace spanwell
