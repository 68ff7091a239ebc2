#pragma once

#include <QObject>
#include <QPalette>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "app/bridge/ViewContext.h"

class QSystemTrayIcon;

namespace spanwell {

class MenuBarPanel;
class SystemColorScheme;

// Where the panel opens: under the icon, its leading edge at the icon's (or
// above it, when the icon sits at the bottom of the screen); at the pointer
// when the tray does not tell where its icon is; always within the screen's
// free area.
QPoint panelPosition(QSize panel, QRect iconGeometry, QPoint pointer, QRect available);

// The application's tray icon: a drive, whose tooltip says what the menu-bar
// label shows (the free space, else the write rate, else the name alone). Activating it opens the panel as a popup in the
// desktop's own colour scheme; the panel is made anew at each opening.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const ViewContext& context, SystemColorScheme* desktopScheme, QPalette platformPalette,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    void show();
    // Takes the icon off the tray, closing its panel.
    void hide();
    // Opens the panel near the icon (a new one when none is open).
    void openPanel();
    // The open panel; null when it is closed.
    MenuBarPanel* panel() const;
    QSystemTrayIcon* icon() const { return icon_; }
    QString toolTip() const;

signals:
    void openMainWindowRequested();

private:
    void refreshLabel();

    const ViewContext& context_;
    SystemColorScheme* desktopScheme_;
    QPalette platformPalette_;
    QSystemTrayIcon* icon_;
    QPointer<MenuBarPanel> panel_;
};

}  // namespace spanwell
