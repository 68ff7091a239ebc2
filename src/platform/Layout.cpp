/*
 * Holds the path rules both layouts share. It builds application places from ids while keeping
 * them clear of the home folder and the shared places, puts system paths under an optional root
 * prefix, and lists category and catalogue paths once each. outermostExisting keeps only the outer
 * or earliest of folders that are the same or nested, judged by resolved text and by file
 * identity. withoutOverlaps rebuilds category terms so that each folder counts toward one row.
 * fromEnvironment reads SPANWELL_ROOT, SPANWELL_LAYOUT and the XDG variables, then hands them to
 * the mac or linux table builder.
 */
#include "platform/Layout.h"

#include "platform/NoFollowPath.h"
#include "platform/Paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "base/PathText.h"

namespace spanwell {

namespace {

void appendOnce(std::vector<std::string>& list, const std::string& path) {
    for (const auto& p : list)
        if (p == path) return;
    list.push_back(path);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

bool isAppIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

bool isValidAppId(std::string_view id) {
    // The all_of test alone would accept "." and "..", since both are made of allowed characters,
    // so they are refused by name. all_of is true on an empty id, hence the empty test. "/" fails
    // the character test, so "a/../b" is refused too.
    if (id.empty() || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(), isAppIdCharacter);
}

std::optional<std::string> AppIdPath::forId(std::string_view id) const {
    if (!isValidAppId(id)) return std::nullopt;
    // Example: prefix "/h/.config/", id "app" and an empty suffix give "/h/.config/app".
    return prefix + std::string(id) + suffix;
}

std::optional<std::string> Layout::appPlace(const AppIdPath& place, std::string_view id) const {
    std::optional<std::string> path = place.forId(id);
    if (!path || isWithin(home, *path)) return std::nullopt;
    for (const std::string& shared : sharedPlaces)
        if (isWithin(*path, shared) || isWithin(shared, *path)) return std::nullopt;
    return path;
}

std::string Layout::systemPath(std::string_view path) const {
    if (root.empty()) return std::string(path);
    // Without this case, root "/r" would give "/r/" with a trailing slash, which layout paths
    // never carry. Other paths are joined as text, so "/usr" gives "/r/usr".
    if (path == "/") return root;
    return root + std::string(path);
}

std::vector<std::string> Layout::categoryPaths() const {
    std::vector<std::string> paths;
    for (const auto& category : categories)
        for (const auto& term : category.terms) {
            appendOnce(paths, term.path);
            for (const auto& inner : term.minus) appendOnce(paths, inner);
        }
    return paths;
}

std::vector<std::string> Layout::cataloguePaths() const {
    std::vector<std::string> paths;
    for (const auto& row : catalogue)
        for (const auto& path : row.paths) appendOnce(paths, path);
    return paths;
}

std::vector<std::string> Layout::existingScanRoots() const { return outermostExisting(scanRoots); }

std::vector<std::string> outermostExisting(const std::vector<std::string>& paths) {
    struct Found {
        const std::string* path;
        std::string resolved;
        FileIdentity identity;
    };
    std::vector<Found> found;
    for (const auto& path : paths) {
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) continue;  // missing, or a link to nothing
        // When resolution fails, the text as given is used. The identity comes from a stat that
        // followed links, so it can tell that two paths reach one folder where the texts differ,
        // as with a bind mount.
        found.push_back({&path, resolvedPath(path).value_or(path), FileIdentity::of(info)});
    }
    std::vector<std::string> kept;
    for (size_t i = 0; i < found.size(); ++i) {
        bool covered = false;
        for (size_t j = 0; j < found.size() && !covered; ++j) {
            if (j == i) continue;
            const std::string& mine = found[i].resolved;
            const std::string& other = found[j].resolved;
            const bool sameFolder = found[i].identity == found[j].identity && found[i].identity.isDirectory();
            const bool same = mine == other || sameFolder;
            // A path strictly inside any other found path is dropped. Of equal ones, only the
            // earliest survives, because of j < i. Example: "/a", "/a/b", "/a" keeps only the
            // first "/a".
            covered = isStrictlyWithin(mine, other) || (same && j < i);
        }
        if (!covered) kept.push_back(*found[i].path);
    }
    return kept;
}

std::vector<LayoutCategory> withoutOverlaps(std::vector<LayoutCategory> categories,
                                            const std::vector<std::string>& unclaimed) {
    // Every distinct folder with its owning row (-1: no row), first naming wins.
    struct Node {
        std::string path;
        int owner;
        int parent = -1;  // the nearest node that contains this one
    };
    std::vector<Node> nodes;
    auto add = [&nodes](const std::string& path, int owner) {
        for (const auto& n : nodes)
            if (n.path == path) return;
        nodes.push_back({path, owner});
    };
    for (size_t c = 0; c < categories.size(); ++c)
        for (const auto& term : categories[c].terms) add(term.path, static_cast<int>(c));
    // Unclaimed paths are added last, so a folder that a row also names stays that row's.
    for (const auto& path : unclaimed) add(path, -1);

    // The nearest container is the longest strictly enclosing path, since all containers of one
    // path lie on one chain. For example, "/h/.local/share/flatpak" gets "/h/.local/share" as
    // parent rather than "/h/.local".
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = 0; j < nodes.size(); ++j)
            if (isStrictlyWithin(nodes[i].path, nodes[j].path) &&
                (nodes[i].parent < 0 || nodes[j].path.size() > nodes[nodes[i].parent].path.size()))
                nodes[i].parent = static_cast<int>(j);

    // The outermost folders below `n` that another owner holds, looking
    // through folders of the same owner.
    auto cutOuts = [&nodes](auto& self, size_t n, std::vector<std::string>& out) -> void {
        // A same-owner child is passed through, not recorded, so its cut-outs land in the outer
        // term. A child with another owner is recorded, and the descent stops there.
        for (size_t k = 0; k < nodes.size(); ++k) {
            if (nodes[k].parent != static_cast<int>(n)) continue;
            if (nodes[k].owner != nodes[n].owner)
                out.push_back(nodes[k].path);
            else
                self(self, k, out);
        }
    };

    // Terms are rebuilt from the nodes, so each row's terms follow first-naming order. A row whose
    // folders were all named earlier ends up with none.
    for (auto& category : categories) category.terms.clear();
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        if (node.owner < 0) continue;
        if (node.parent >= 0 && nodes[node.parent].owner == node.owner) continue;  // merged into its parent
        CategoryTerm term{node.path, {}};
        // Example: System Data's "/h/.local" holds its own "/h/.local/share", which in turn holds
        // Applications' flatpak folder and the Trash folder. The term therefore gets those two as
        // minus folders.
        cutOuts(cutOuts, i, term.minus);
        categories[node.owner].terms.push_back(std::move(term));
    }
    return categories;
}

Layout Layout::current() { return fromEnvironment(homeDirectory()); }

Layout Layout::fromEnvironment(const std::string& home) {
    std::string root = environment("SPANWELL_ROOT");
    if (!root.empty() && root.front() != '/') {
        // Relative to the working folder; never a relative prefix, and no
        // prefix at all when the working folder is gone.
        std::error_code error;
        // absolute joins the value to the working folder. The error_code form reports a vanished
        // working folder instead of throwing.
        std::filesystem::path absolute = std::filesystem::absolute(root, error);
        root = error ? std::string() : absolute.string();
    }
    // Only the exact text "mac" selects the mac layout; any other value, or none, gives linux.
    if (environment("SPANWELL_LAYOUT") == "mac") return mac(home, root);
    XdgEnvironment xdg{environment("XDG_CONFIG_HOME"), environment("XDG_DATA_HOME"), environment("XDG_CACHE_HOME"),
                       environment("XDG_CONFIG_DIRS"),  environment("XDG_DATA_DIRS"), environment("PATH")};
    return linux(home, root, xdg);
}

}  // namespace spanwell
