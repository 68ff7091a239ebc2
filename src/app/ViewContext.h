#pragma once

namespace spanwell {

struct DesktopServices;
class Settings;
class StoreBridge;

// What every view of the main window is made with: the store (through its
// bridge, which also holds the live monitor), the desktop's services and the
// user's settings. All outlive the views.
struct ViewContext {
    StoreBridge& bridge;
    DesktopServices& desktop;
    Settings& settings;
};

}  // namespace spanwell
