#pragma once

namespace spanwell {

class AppActions;
struct DesktopServices;
class Settings;
class StoreBridge;

// What every view of the main window is made with: the store (through its
// bridge, which also holds the live monitor), the desktop's services, the
// user's settings and the application's shared commands (set once they are
// made over this context; see attachActions). All outlive the views.
struct ViewContext {
    StoreBridge& bridge;
    DesktopServices& desktop;
    Settings& settings;
    AppActions* actions = nullptr;
};

}  // namespace spanwell
