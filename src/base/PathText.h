#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace spanwell {

// Paths are plain byte texts here: these helpers never touch the disk.

// "~" and texts beginning with "~/" stand for the home folder; any other text
// is returned unchanged.
std::string expandTilde(std::string_view path, std::string_view home);

// The text without trailing "/" characters; "/" (and "//") give "/".
std::string trimTrailingSlashes(std::string_view path);

// The text without one trailing "/" when it is longer than "/".
std::string withoutOneTrailingSlash(std::string path);

// An absolute path spelled plainly: empty and "." components dropped, each
// ".." taking away the component before it (nothing goes above "/"), no
// trailing "/". Only the text is read: a ".." after a link is not the
// system's "..", so a path from outside is normalised once, and the one
// result is what every use of it acts on.
std::string lexicallyNormalPath(std::string_view path);

// The text before the last "/": "/a" for "/a/b"; "/" for "/a" and for a
// text without "/".
std::string parentFolder(std::string_view path);

// "folder/name", or "/name" for the folder "/".
std::string childPath(std::string_view folder, std::string_view name);
// Appends "/name" (just "name" when `path` is "/") and returns the old length,
// so that path.resize(old) undoes it.
size_t appendChildName(std::string& path, std::string_view name);

// True when `path` is `folder` or lies below it ("/a/b" is within "/a", "/ab"
// is not). Every absolute path is within "/".
bool isWithin(std::string_view path, std::string_view folder);

// isWithin, but not the folder itself.
bool isStrictlyWithin(std::string_view path, std::string_view folder);

// For each of `paths` (absolute; trailing "/" ignored), the index of the
// outermost of them that it lies within: its own index when it lies within
// no other; of equal paths the first holds the later ones. So the places to
// act on, each once, are those that hold themselves.
std::vector<size_t> outermostHolders(const std::vector<std::string_view>& paths);

// `paths` without those that lie within another one of them, in order, each once.
std::vector<std::string> withoutNestedPaths(const std::vector<std::string>& paths);

}  // namespace spanwell
