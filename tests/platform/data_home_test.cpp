#include "platform/data_home.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>

namespace lorvane {
namespace {

namespace fs = std::filesystem;

// What stands at the executable's place before the choice.
enum class Beside {
    nothing,     // a build folder, or a portable copy run for the first time
    data_folder, // a portable copy in use
    data_file,   // Data cannot be made there
    no_folder,   // the executable's folder is gone
};

// Paths are relative to the test's folder, which holds "program" (the executable's folder) and "home".
struct Case {
    const char* name;
    Beside beside;
    const char* data_dir;           // --data-dir, or null
    std::optional<const char*> xdg; // XDG_DATA_HOME, "/" standing for the test's folder; nullopt: unset
    bool home_set;                  // HOME set to "home"
    const char* chosen;             // the folder expected to hold Data/
};

// Every path below the folder, relative to it.
std::set<std::string> tree(const std::string& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        out.insert(fs::relative(entry.path(), folder).string());
    }
    return out;
}

class ChooseDataRoot : public testing::TestWithParam<Case> {};

TEST_P(ChooseDataRoot, picksTheFolderAndMakesOnlyThat) {
    const Case& c = GetParam();
    test::TempFolder folder;
    fs::create_directory(folder / "home");
    if (c.beside != Beside::no_folder) {
        fs::create_directory(folder / "program");
    }
    if (c.beside == Beside::data_folder) {
        fs::create_directory(folder / "program/Data");
    }
    if (c.beside == Beside::data_file) {
        test::write_bytes(folder / "program/Data", "x");
    }
    // Afterwards: what was there, and the chosen folder with the folders above it.
    std::set<std::string> expected_tree = tree(folder.path());
    for (fs::path made = c.chosen; !made.empty(); made = made.parent_path()) {
        expected_tree.insert(made.string());
    }

    const Text data_dir = c.data_dir != nullptr ? folder / c.data_dir : Text();
    std::optional<Text> xdg;
    if (c.xdg) {
        xdg = Text(*c.xdg).starts_with("/") ? folder.path() + *c.xdg : Text(*c.xdg);
    }
    const Text home = folder / "home";
    const Text root = choose_data_root(data_dir, folder / "program", xdg ? xdg->c_str() : nullptr,
                                       c.home_set ? home.c_str() : nullptr);

    EXPECT_EQ(root, folder / c.chosen);
    // Data/ itself is left to the main window's start, and nothing is made anywhere else.
    EXPECT_EQ(tree(folder.path()), expected_tree);
}

const Case cases[] = {
    {"buildFolderKeepsDataBesideTheProgram", Beside::nothing, nullptr, "/xdg", true, "program"},
    {"portableCopyKeepsItsDataFolder", Beside::data_folder, nullptr, "/xdg", true, "program"},
    {"dataDirWinsOverTheProgramFolder", Beside::data_folder, "by/hand/", "/xdg", true, "by/hand"},
    {"dataDirWinsOverXdgDataHome", Beside::data_file, "by/hand", "/xdg", true, "by/hand"},
    {"noDataBesideTheProgramUsesXdgDataHome", Beside::data_file, nullptr, "/xdg/", true, "xdg/lorvane"},
    {"missingProgramFolderUsesXdgDataHome", Beside::no_folder, nullptr, "/xdg", true, "xdg/lorvane"},
    {"unsetXdgDataHomeUsesLocalShare", Beside::data_file, nullptr, std::nullopt, true, "home/.local/share/lorvane"},
    {"emptyXdgDataHomeUsesLocalShare", Beside::data_file, nullptr, "", true, "home/.local/share/lorvane"},
    {"relativeXdgDataHomeIsIgnored", Beside::data_file, nullptr, "xdg", true, "home/.local/share/lorvane"},
    {"withNoHomeAtAllTheProgramFolderIsLeft", Beside::data_file, nullptr, std::nullopt, false, "program"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChooseDataRoot, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ChooseDataRoot, foldersMadeBelowHomeAreTheUsersAlone) {
    test::TempFolder folder;
    test::write_bytes(folder / "Data", "x");
    const Text home = folder / "home";
    fs::create_directory(home);
    fs::permissions(home, fs::perms(0755));

    const Text root = choose_data_root({}, folder.path(), nullptr, home.c_str());

    ASSERT_EQ(root, home + "/.local/share/lorvane");
    for (const Text& made : {home + "/.local", home + "/.local/share", root}) {
        EXPECT_EQ(test::stat_of(made).st_mode & 0777, 0700u) << made;
    }
    EXPECT_EQ(test::stat_of(home).st_mode & 0777, 0755u);
}

// A relative HOME is taken from the folder the program starts in, once: the program then changes into
// the data folder, and a relative path would be resolved again from there.
TEST(ChooseDataRoot, aRelativeHomeIsMadeAbsoluteBeforeAnythingChangesFolder) {
    test::TempFolder folder;
    test::write_bytes(folder / "Data", "x");
    fs::create_directory(folder / "start");
    const fs::path started_in = fs::current_path();
    fs::current_path(folder / "start");
    const Text root = choose_data_root({}, folder.path(), nullptr, "home/");
    const Text explicit_root = choose_data_root("by/hand", folder.path(), nullptr, "home");
    fs::current_path(started_in);

    EXPECT_EQ(root, folder / "start/home/.local/share/lorvane");
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(explicit_root, folder / "start/by/hand");
    EXPECT_TRUE(fs::is_directory(explicit_root));
}

} // namespace
} // namespace lorvane
