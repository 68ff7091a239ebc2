#pragma once

#include <string_view>

class QAction;
class QMainWindow;

namespace spanwell::testing {

// The entry of `window`'s menu bar whose text is `key`'s control text, as a
// person finds it in the menus; the test fails when there is none.
QAction* menuEntry(const QMainWindow& window, std::string_view key);

}  // namespace spanwell::testing
