#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <string>
#include <vector>

#include "app/bridge/ViewContext.h"

class QTabWidget;

namespace spanwell {

class AutomationSettings;
class ExclusionSettings;
class GeneralSettings;
class MenuBarSettings;

// Where a window of `size` stands centred over `over`, kept within
// `available` where that is known.
QPoint centredPosition(QRect over, QSize size, QRect available);

// The settings window: the General, Automation, Menu Bar and Exclusions tabs
// in a window of 640×480. Building it writes no setting and sends no event.
// Made over the main window, it is that window's transient and opens centred
// on it; Escape and Ctrl+W close it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    // `scanRoots`: the folders a full scan walks.
    SettingsWindow(const ViewContext& context, std::vector<std::string> scanRoots, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return tabs_; }
    GeneralSettings* general() const { return general_; }
    AutomationSettings* automation() const { return automation_; }
    MenuBarSettings* menuBar() const { return menuBar_; }
    ExclusionSettings* exclusions() const { return exclusions_; }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void paintTabIcons();

    QTabWidget* tabs_;
    GeneralSettings* general_;
    AutomationSettings* automation_;
    MenuBarSettings* menuBar_;
    ExclusionSettings* exclusions_;
    bool placed_ = false;
};

}  // namespace spanwell
