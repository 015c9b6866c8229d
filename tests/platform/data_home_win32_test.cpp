// The Windows half's choice of the data folder: Data\ beside the program while it can be used,
// %APPDATA%\Lorvane otherwise, --data-dir before both.
#include "platform/data_home.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lorvane {
namespace {

namespace fs = std::filesystem;

enum class Beside {
    nothing,     // a fresh portable copy: Data\ is made there later
    data_folder, // a portable copy in use
    data_file,   // a file named Data: no folder can be made there
};

struct Case {
    const char* name;
    Beside beside;
    const char* data_dir; // --data-dir below the test's folder, or null
    const char* chosen;   // below the test's folder
};

class ChooseDataRootOnWindows : public testing::TestWithParam<Case> {};

TEST_P(ChooseDataRootOnWindows, picksTheFolderAndMakesIt) {
    const Case& c = GetParam();
    test::TempFolder folder;
    const std::string root = fs::path(folder.path()).make_preferred().string();
    fs::create_directory(root + "\\program");
    fs::create_directory(root + "\\AppData");
    if (c.beside == Beside::data_folder) {
        fs::create_directory(root + "\\program\\Data");
    }
    if (c.beside == Beside::data_file) {
        test::write_bytes(root + "\\program\\Data", "x");
    }
    const std::string app_data = root + "\\AppData";
    const Text chosen = choose_data_root(c.data_dir != nullptr ? root + "\\" + c.data_dir : Text(),
                                         root + "\\program", app_data.c_str(), nullptr);
    EXPECT_EQ(chosen, root + "\\" + c.chosen);
    EXPECT_TRUE(fs::is_directory(chosen));
    // The probe that asks whether the folder can be written leaves nothing behind.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        EXPECT_EQ(entry.path().filename().string().find(".lorvane-probe"), std::string::npos) << entry.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseDataRootOnWindows,
    testing::Values(Case{"portableCopyRunForTheFirstTime", Beside::nothing, nullptr, "program"},
                    Case{"portableCopyKeepsItsDataFolder", Beside::data_folder, nullptr, "program"},
                    Case{"noDataFolderPossibleGoesToAppData", Beside::data_file, nullptr, "AppData\\Lorvane"},
                    Case{"dataDirWinsAndIsMade", Beside::data_folder, "by\\hand", "by\\hand"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ChooseDataRootOnWindows, withoutAppDataStaysBesideTheProgram) {
    test::TempFolder folder;
    const std::string root = fs::path(folder.path()).make_preferred().string();
    fs::create_directory(root + "\\program");
    test::write_bytes(root + "\\program\\Data", "x");
    EXPECT_EQ(choose_data_root({}, root + "\\program", nullptr, nullptr), root + "\\program");
}

} // namespace
} // namespace lorvane
