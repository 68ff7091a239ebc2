#pragma once

// A sandboxed home folder and the trees the cleanup tests build in it.
#include <cstdint>
#include <string>
#include <string_view>

#include "support/TemporaryFolder.h"

namespace spanwell::testing {

// A home folder inside a temporary folder, with HOME and the XDG folders
// pointed into it and the layout's system paths under "system/", for the
// test's scope: nothing a test cleans can be the real home or system.
//   HOME            = temp/home
//   XDG_DATA_HOME   = temp/home/.local/share  (the Trash is its "Trash")
//   XDG_CONFIG_HOME = temp/home/.config
//   XDG_CACHE_HOME  = temp/home/.cache
//   SPANWELL_ROOT   = temp/system             (scan roots temp/system/usr, …)
class HomeSandbox {
public:
    HomeSandbox();

    const std::string& root() const { return temp_.path(); }
    std::string home() const { return temp_ / "home"; }
    std::string trash() const { return home() + "/.local/share/Trash"; }
    std::string cache() const { return home() + "/.cache"; }
    // root() + "/" + relative.
    std::string operator/(std::string_view relative) const { return temp_ / relative; }

private:
    TemporaryFolder temp_;
    ScopedEnvironmentVariable home_, data_, config_, cache_, layout_, system_;
};

// Every object below `path`, itself included, in a stable text: relative
// path, kind, permission bits, owner, content of files and target of links.
// Links are not followed. Two equal fingerprints mean an untouched tree.
std::string treeFingerprint(const std::string& path);

// A small tree of precious files (a.txt, sub/b.txt, sub/deeper/c.txt) that
// tests reach only through links.
void makeVictimTree(const std::string& path);

}  // namespace spanwell::testing
