/*
 * Works on paths as plain text. It expands a leading "~", trims trailing slashes, normalises "."
 * and "..", and builds child paths. It also tests containment at component boundaries.
 * outermostHolders sorts paths into an order where each folder is directly followed by what lies
 * inside it, so a single pass finds each path's outermost holder, and withoutNestedPaths builds on
 * that.
 */
#include "base/PathText.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "base/TextPieces.h"

namespace spanwell {

namespace {

// Path order in which "/" sorts before every other byte, so that whatever
// lies within a folder follows the folder at once ("/a", "/a/b", "/a-b").
bool precedesInPathOrder(std::string_view a, std::string_view b) {
    // '/' ranks 0 and every other byte ranks its value plus 1, so "/a/b" sorts before "/a-b" even
    // though '-' is a smaller byte than '/'.
    auto rank = [](char c) { return c == '/' ? 0 : static_cast<int>(static_cast<unsigned char>(c)) + 1; };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return rank(x) < rank(y); });
}

}  // namespace

std::string expandTilde(std::string_view path, std::string_view home) {
    // Only "~" alone or followed by "/" is expanded: with home "/h", "~/x" gives "/h/x", while
    // "~user" stays unchanged.
    if (path == "~" || path.starts_with("~/")) {
        std::string out(home);
        out.append(path.substr(1));
        return out;
    }
    return std::string(path);
}

std::string trimTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

std::string withoutOneTrailingSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lexicallyNormalPath(std::string_view path) {
    std::vector<std::string_view> kept;
    // Empty pieces are dropped, so repeated slashes collapse: "/a/./b/../c/" gives "/a/c".
    for (std::string_view component : splitDroppingEmpty(path, '/')) {
        if (component == ".") continue;
        if (component == "..") {
            // A ".." at the root is dropped, so "/.." gives "/".
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(component);
    }
    std::string normal;
    for (std::string_view component : kept) {
        normal.push_back('/');
        normal.append(component);
    }
    // Nothing kept means the root.
    return normal.empty() ? "/" : normal;
}

std::string parentFolder(std::string_view path) {
    size_t slash = path.rfind('/');
    // "/a" and a text with no slash both give "/".
    return slash == 0 || slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash));
}

bool isWithin(std::string_view path, std::string_view folder) {
    // The root needs its own case, because the boundary test below would look for a second '/'
    // after "/".
    if (folder == "/") return path.starts_with('/');
    // The next character must be '/', so "/ab" is not within "/a".
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool isStrictlyWithin(std::string_view path, std::string_view folder) {
    return path != folder && isWithin(path, folder);
}

std::string childPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    appendChildName(path, name);
    return path;
}

size_t appendChildName(std::string& path, std::string_view name) {
    size_t old = path.size();
    // Avoids writing "//name" under the root.
    if (path != "/") path.push_back('/');
    path.append(name);
    return old;
}

std::vector<size_t> outermostHolders(const std::vector<std::string_view>& paths) {
    std::vector<std::string> trimmed;
    trimmed.reserve(paths.size());
    // Trailing slashes are trimmed so that "/a/" and "/a" compare as the same place.
    for (std::string_view path : paths) trimmed.push_back(trimTrailingSlashes(path));
    std::vector<size_t> order(paths.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // A stable sort keeps equal paths in input order, so the first of them becomes the holder of
    // the rest.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return precedesInPathOrder(trimmed[a], trimmed[b]); });
    // In this order whatever lies within a place follows it directly, so each
    // path is tested against the last one that lay within none.
    std::vector<size_t> holders(paths.size());
    // paths.size() is a sentinel that means no holder has been seen yet.
    size_t top = paths.size();
    for (size_t i : order) {
        // Example: ["/a/b","/a","/c"] is visited as 1, 0, 2. "/a" becomes top, "/a/b" lies within
        // it, and "/c" does not, which gives holders [1,1,2].
        if (top == paths.size() || !isWithin(trimmed[i], trimmed[top])) top = i;
        holders[i] = top;
    }
    return holders;
}

std::vector<std::string> withoutNestedPaths(const std::vector<std::string>& paths) {
    const std::vector<size_t> holders = outermostHolders(std::vector<std::string_view>(paths.begin(), paths.end()));
    std::vector<std::string> kept;
    for (size_t i = 0; i < paths.size(); ++i)
        if (holders[i] == i) kept.push_back(paths[i]);
    return kept;
}

}  // namespace spanwell
