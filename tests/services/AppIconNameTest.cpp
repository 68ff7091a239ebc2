// Which icon an installed application's desktop entry names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/AppIconName.h"
#include "support/TemporaryFolder.h"
#include "support/TableRowName.h"

using namespace spanwell;
using spanwell::testing::TemporaryFolder;
using spanwell::testing::writeTestFile;

namespace {

// Builds a minimal desktop entry. The type defaults to Application so that rows can switch it to
// Link.
std::string entry(const std::string& exec, const std::string& icon, const std::string& type = "Application") {
    return "[Desktop Entry]\nType=" + type + "\nName=App\nExec=" + exec + "\nIcon=" + icon + "\n";
}

// Each row gets a fresh folder with user/, system/ and apps/. Its files are written with '@'
// replaced by the folder's path. The lookup lists the user folder before the system folder. An
// application that is a folder is matched by a file inside it; an entry in its own folder names
// either an icon file found there or a theme icon.
TEST(AppIconName, TheFirstEntryThatRunsTheApplicationNamesItsIcon) {
    using Files = std::vector<std::pair<std::string, std::string>>;  // path below the fixture, content
    struct Case {
        const char* what;
        std::string app;  // below the fixture
        Files files;
        std::optional<std::string> icon;  // "@" stands for the fixture's path
    };
    // The image path shared by most rows. The prefix row appends "2" to it to check that only
    // whole paths match.
    const std::string image = "apps/Krita-5.2.AppImage";
    const Case cases[] = {
        {"the program of Exec", image, {{"user/krita.desktop", entry("@/" + image + " %F", "krita")}}, "krita"},
        {"an argument of Exec, quoted with a blank",
         "apps/My App.AppImage",
         {{"user/my.desktop", entry("env X=1 \"@/apps/My App.AppImage\" --new", "my-app")}},
         "my-app"},
        {"TryExec alone", image,
         {{"user/k.desktop", "[Desktop Entry]\nType=Application\nTryExec=@/" + image + "\nExec=k\nIcon=k\n"}},
         "k"},
        {"an entry of another application", image,
         {{"user/other.desktop", entry("@/apps/Other.AppImage", "other")}}, std::nullopt},
        {"a path that only begins like the application's", image,
         {{"user/k.desktop", entry("@/" + image + "2", "k")}}, std::nullopt},
        {"a link entry is no application", image, {{"user/k.desktop", entry("@/" + image, "k", "Link")}},
         std::nullopt},
        {"an entry without an icon is passed over", image,
         {{"user/a.desktop", entry("@/" + image, "")}, {"user/b.desktop", entry("@/" + image, "second")}},
         "second"},
        {"a damaged entry is passed over", image,
         {{"user/a.desktop", "Exec=@/" + image + "\n[Desktop Entry]\nIcon=bad\n"},
          {"user/b.desktop", entry("@/" + image, "good")}},
         "good"},
        {"name order within a folder", image,
         {{"user/b.desktop", entry("@/" + image, "b")}, {"user/a.desktop", entry("@/" + image, "a")}}, "a"},
        {"the user's folder before the system's", image,
         {{"system/a.desktop", entry("@/" + image, "system")}, {"user/z.desktop", entry("@/" + image, "user")}},
         "user"},
        {"a vendor subfolder, after the folder's own files", image,
         {{"user/vendor/a.desktop", entry("@/" + image, "nested")}}, "nested"},
        {"an absolute icon path", image, {{"user/k.desktop", entry("@/" + image, "/opt/k/k.png")}}, "/opt/k/k.png"},
        {"a folder application run by a file inside it", "apps/Tool",
         {{"apps/Tool/AppRun", "#!/bin/sh\n"}, {"user/tool.desktop", entry("@/apps/Tool/AppRun", "tool")}},
         "tool"},
        {"a folder application's own entry and icon file", "apps/Tool",
         {{"apps/Tool/AppRun", "#!/bin/sh\n"},
          {"apps/Tool/tool.desktop", entry("AppRun", "tool-icon")},
          {"apps/Tool/tool-icon.png", "png"}},
         "@/apps/Tool/tool-icon.png"},
        {"a folder application's own entry naming a theme icon", "apps/Tool",
         {{"apps/Tool/AppRun", "#!/bin/sh\n"}, {"apps/Tool/tool.desktop", entry("AppRun", "utilities-terminal")}},
         "utilities-terminal"},
        {"no entry at all", image, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::spanwell::testing::tableRowName(c, cases));
        TemporaryFolder tmp;
        auto at = [&tmp](std::string text) {
            // Replaces every '@' marker with the fixture's path. The same helper serves file
            // contents and expected icons.
            for (size_t found; (found = text.find('@')) != std::string::npos;) text.replace(found, 1, tmp.path());
            return text;
        };
        std::filesystem::create_directories(tmp / "user");
        std::filesystem::create_directories(tmp / "system");
        std::filesystem::create_directories(tmp / "apps");
        for (const auto& [path, content] : c.files) {
            std::filesystem::create_directories(std::filesystem::path(tmp / path).parent_path());
            writeTestFile(tmp / path, at(content));
        }
        // Folder applications already exist through their AppRun file. Any other application is
        // written as a small stub file.
        if (!std::filesystem::exists(tmp / c.app)) writeTestFile(tmp / c.app, "ELF");
        Layout layout;
        layout.desktopEntryFolders = {tmp / "user", tmp / "system"};
        // Expected icons also get '@' replaced, because an icon file found inside a folder
        // application comes back as an absolute path.
        const std::optional<std::string> expected = c.icon ? std::optional(at(*c.icon)) : std::nullopt;
        EXPECT_EQ(appIconName(tmp / c.app, layout), expected) << c.what;
    }
}

// A matching entry exists but is reachable only through directory links. One link sits inside a
// listed folder and the other is a listed folder itself. Neither route may yield the icon.
TEST(AppIconName, NoFolderIsListedThroughALink) {
    TemporaryFolder tmp;
    std::filesystem::create_directories(tmp / "elsewhere");
    std::filesystem::create_directories(tmp / "user");
    writeTestFile(tmp / "app.AppImage", "ELF");
    writeTestFile(tmp / "elsewhere/k.desktop", entry(tmp / "app.AppImage", "through-link"));
    std::filesystem::create_directory_symlink(tmp / "elsewhere", tmp / "user/linked");
    std::filesystem::create_directory_symlink(tmp / "elsewhere", tmp / "linked-folder");
    Layout layout;
    layout.desktopEntryFolders = {tmp / "user", tmp / "linked-folder"};
    EXPECT_EQ(appIconName(tmp / "app.AppImage", layout), std::nullopt);
}

}  // namespace
