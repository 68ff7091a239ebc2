/*
 * Finds the name a person sees for this computer. It uses the last PRETTY_HOSTNAME line of the
 * machine-info file, with shell quoting undone, then falls back to the kernel's host name, and
 * then to a localized fixed text.
 */
#include "platform/ComputerName.h"

#include <unistd.h>

#include <climits>

#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "base/TextPieces.h"

namespace spanwell {

namespace {

// A few lines of host descriptions; anything near this size is not one.
constexpr size_t maxMachineInfoBytes = 64 * 1024;

// A shell word: quotes removed, backslash escapes undone outside single quotes.
std::string unquoted(std::string_view value) {
    std::string out;
    // quote holds the open quote character, or 0 outside quotes. Example: 'a b'"c" opens and
    // closes a single, then a double quote and gives a bc.
    char quote = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (quote == '\'') {
            if (c == '\'') quote = 0;
            else out.push_back(c);
        } else if (c == '\\' && i + 1 < value.size()) {
            // Outside single quotes the escaped character is kept whatever it is, so \n gives n. A
            // backslash at the very end fails the length test and is kept as itself.
            out.push_back(value[++i]);
        } else if (c == '"') {
            quote = quote == '"' ? 0 : '"';
        } else if (c == '\'' && quote == 0) {
            quote = '\'';
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> prettyHostName(std::string_view machineInfo) {
    std::optional<std::string> found;
    while (!machineInfo.empty()) {
        size_t end = machineInfo.find('\n');
        std::string_view line = trimmedText(machineInfo.substr(0, end), " \t\r");
        // On the last line end is npos, so substr above takes the rest whole and the loop ends
        // after it.
        machineInfo = end == std::string_view::npos ? std::string_view{} : machineInfo.substr(end + 1);
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        if (line.substr(0, key.size()) == key) found = unquoted(line.substr(key.size()));  // the last one holds
    }
    // A value of only blanks counts as no name, so computerName falls through to the host name.
    if (found && trimmedText(*found, " \t\r").empty()) return std::nullopt;
    return found;
}

std::string computerName(const std::string& root) {
    if (auto text = readWholeFile(root + "/etc/machine-info", maxMachineInfoBytes, FinalLink::follow))
        if (auto name = prettyHostName(*text)) return *name;
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host) == 0 && host[0] != '\0') {
        // gethostname may leave a truncated name without a terminator, so the last byte is forced
        // to NUL.
        host[HOST_NAME_MAX] = '\0';
        return host;
    }
    return localized("This Mac");
}

}  // namespace spanwell
