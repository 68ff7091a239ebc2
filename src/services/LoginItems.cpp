/*
 * Collects login items and switches them on or off by one of two routes chosen from the layout
 * kind. On the mac layout it reads launch-agent property lists from the layout's folders and takes
 * disabled labels from launchctl's "print-disabled" output; elsewhere it turns XDG autostart
 * entries into items. Both routes yield LoginItem values that sortByLabel orders by NFC-normalized
 * label. Switching runs launchctl enable or disable in the user's GUI domain, or hands off to
 * setAutostartEntryEnabled. The overloads without a layout use Layout::current().
 */
#include "services/LoginItems.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/FolderNames.h"
#include "platform/PropertyList.h"
#include "base/TextPieces.h"
#include "services/AutostartEntries.h"
#include "services/ProcessRunner.h"

namespace spanwell {

namespace {

// Launch-agent property lists are a few kilobytes; anything this large is not one.
constexpr size_t maxPlistBytes = 1 << 20;

// The user's GUI domain of the service manager: "gui/" and the real user id.
std::string guiDomain() { return "gui/" + std::to_string(getuid()); }

// The line split once at the first "=>" that leaves a non-empty piece before
// it, empty pieces dropped; nothing unless that gives exactly two pieces.
std::optional<std::pair<std::string_view, std::string_view>> splitAtArrow(std::string_view line) {
    // Example: for `=>"com.x" => true`, the arrow at 0 has nothing before it, so the search
    // resumes at 2 and splits at the next arrow into `"com.x" ` and ` true`.
    for (size_t start = 0;;) {
        size_t arrow = line.find("=>", start);
        if (arrow == std::string_view::npos) return {};
        if (arrow > start) {
            std::string_view right = line.substr(arrow + 2);
            // An arrow at the very end leaves no right piece, so the line gives nothing.
            if (right.empty()) return {};
            return std::pair{line.substr(start, arrow - start), right};
        }
        start = arrow + 2;
    }
}

// Trims blanks, then the quote character, so `"com.x" ` becomes `com.x`.
std::string_view trimmedLabel(std::string_view text) { return trimmedText(trimmedText(text), "\""); }

std::set<std::string> launchctlDisabled(const Layout& layout) {
    std::set<std::string> labels;
    // When launchctl cannot run its output is empty and so is the set.
    std::string output = runProcess(layout.tools.launchctl, {"print-disabled", guiDomain()}, false);
    for (std::string_view line : splitDroppingEmpty(output, '\n')) {
        auto pieces = splitAtArrow(line);
        // Any value that contains "true" counts as disabled.
        if (pieces && pieces->second.find("true") != std::string_view::npos)
            labels.emplace(trimmedLabel(pieces->first));
    }
    return labels;
}

std::vector<LoginItem> launchAgents(const Layout& layout) {
    // Read once before the folder walk so each item's enabled flag is a set lookup.
    const std::set<std::string> disabled = launchctlDisabled(layout);
    std::vector<LoginItem> items;
    for (const auto& folder : layout.loginItemFolders) {
        for (const auto& name : visibleEntryNames(folder.path)) {
            size_t dot = name.rfind('.');
            // The extension must be exactly "plist": "a.plist.bak" is skipped.
            if (dot == std::string::npos || name.compare(dot + 1, std::string::npos, "plist") != 0) continue;
            std::string path = folder.path + "/" + name;
            // Unreadable files and files past the size cap are skipped; the final link is
            // followed.
            auto bytes = readWholeFile(path, maxPlistBytes, FinalLink::follow);
            if (!bytes) continue;
            auto dict = readPlistDictionary(*bytes);
            if (!dict) continue;
            const bplist::Value* label = findEntry(*dict, "Label");
            const bplist::Value* runAtLoad = findEntry(*dict, "RunAtLoad");
            LoginItem item;
            // A string Label wins; otherwise the file name without its extension, so
            // "com.x.agent.plist" gives "com.x.agent".
            item.label = label && label->get<std::string>() ? *label->get<std::string>() : name.substr(0, dot);
            item.url = FileURL(std::move(path));
            // True only when RunAtLoad is present, a boolean, and true; a string "true" gives
            // false.
            item.runsAtLoad = runAtLoad && runAtLoad->get<bool>() && *runAtLoad->get<bool>();
            item.isUserScoped = folder.isUserScoped;
            item.isEnabled = !disabled.contains(item.label);
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<LoginItem> autostartItems(const Layout& layout) {
    std::vector<LoginItem> items;
    for (auto& entry : readAutostartEntries(layout, currentDesktopNames())) {
        LoginItem item;
        item.label = std::move(entry.id);
        item.url = FileURL(std::move(entry.path));
        item.runsAtLoad = entry.runsAtLoad;
        // A system entry the user switched through a file of the same name is still a system entry.
        item.isUserScoped = entry.isUserScoped && !entry.overridesSystemEntry;
        item.isEnabled = entry.isEnabled;
        // An entry without a name leaves the item's name at its default.
        if (!entry.name.empty()) item.name = std::move(entry.name);
        items.push_back(std::move(item));
    }
    return items;
}

icu::UnicodeString sortKey(const std::string& label) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(label);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // On any ICU failure the raw text is the key, so sorting still proceeds.
    if (U_FAILURE(status)) return text;
    icu::UnicodeString normalized = nfc->normalize(text, status);
    return U_SUCCESS(status) ? normalized : text;
}

void sortByLabel(std::vector<LoginItem>& items) {
    // Each key is computed once per item rather than once per comparison; the items are moved in
    // and back out.
    std::vector<std::pair<icu::UnicodeString, LoginItem>> keyed;
    keyed.reserve(items.size());
    for (auto& item : items) keyed.emplace_back(sortKey(item.label), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.compareCodePointOrder(b.first) < 0; });
    items.clear();
    for (auto& [key, item] : keyed) items.push_back(std::move(item));
}

}  // namespace

std::set<std::string> disabledLoginItemLabels(const Layout& layout) {
    if (layout.kind == LayoutKind::mac) return launchctlDisabled(layout);
    std::set<std::string> labels;
    for (auto& entry : readAutostartEntries(layout, currentDesktopNames()))
        if (!entry.isEnabled) labels.insert(std::move(entry.id));
    return labels;
}

std::vector<LoginItem> scanLoginItems(const Layout& layout) {
    std::vector<LoginItem> items = layout.kind == LayoutKind::mac ? launchAgents(layout) : autostartItems(layout);
    sortByLabel(items);
    return items;
}

bool setLoginItemEnabled(const Layout& layout, bool enabled, const std::string& label) {
    if (layout.kind != LayoutKind::mac)
        return setAutostartEntryEnabled(layout, currentDesktopNames(), enabled, label);
    std::string status =
        runProcess(layout.tools.launchctl, {enabled ? "enable" : "disable", guiDomain() + "/" + label}, true);
    // runProcess returns the exit status in decimal, so only status 0 starts with "0"; empty
    // output from a failed run gives false.
    return status.starts_with("0");
}

std::set<std::string> disabledLoginItemLabels() { return disabledLoginItemLabels(Layout::current()); }

std::vector<LoginItem> scanLoginItems() { return scanLoginItems(Layout::current()); }

bool setLoginItemEnabled(bool enabled, const std::string& label) {
    return setLoginItemEnabled(Layout::current(), enabled, label);
}

}  // namespace spanwell
