#include "base/PathText.h"

#include <vector>

#include "base/TextPieces.h"

namespace spanwell {

std::string expandTilde(std::string_view path, std::string_view home) {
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
    for (std::string_view component : splitDroppingEmpty(path, '/')) {
        if (component == ".") continue;
        if (component == "..") {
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
    return normal.empty() ? "/" : normal;
}

std::string parentFolder(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? "/" : std::string(path.substr(0, slash));
}

bool isWithin(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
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
    if (path != "/") path.push_back('/');
    path.append(name);
    return old;
}

}  // namespace spanwell
