#pragma once

#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace spanwell::shots {

// A named state of the application that the tool can picture.
struct ShotState {
    std::string name;
    std::string description;
    std::function<std::unique_ptr<QWidget>()> build;
    QSize size;  // invalid: the widget's own size hint
};

// The main window's size at first.
inline const QSize mainSize{1380, 840};

// Every state, in the order `--list` prints them.
const std::vector<ShotState>& shotStates();

}  // namespace spanwell::shots
