#pragma once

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
};

// Every state, in the order `--list` prints them.
const std::vector<ShotState>& shotStates();

}  // namespace spanwell::shots
