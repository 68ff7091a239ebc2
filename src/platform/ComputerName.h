#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace spanwell {

// PRETTY_HOSTNAME of a machine-info text (shell-style KEY=VALUE lines, the
// value maybe quoted); nothing when absent or empty.
std::optional<std::string> prettyHostName(std::string_view machineInfo);

// The computer's name as a person sees it: the pretty host name of
// `root` + "/etc/machine-info", else the host name, else "This Computer".
std::string computerName(const std::string& root = "");

}  // namespace spanwell
