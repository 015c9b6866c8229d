#include "platform/run_dir.h"
#include "temp_folder.h"

#include "text/gbk.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lorvane {
namespace {

#ifndef _WIN32
TEST(RunDir, executablesFolder_hasNoTrailingSeparator) {
    const std::string expected = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(run_dir(), expected);
    EXPECT_FALSE(run_dir().ends_with("/"));
}
#endif

TEST(MakeDirectory, oneLevel_madeOrAcceptedWhenPresent) {
    test::TempFolder folder;
    EXPECT_TRUE(make_directory(folder / "Data"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Data"));
    EXPECT_TRUE(make_directory(folder / "Data"));
    EXPECT_FALSE(make_directory(folder / "missing/Data"));
    test::write_bytes(folder / "file", "x");
    EXPECT_FALSE(make_directory(folder / "file"));
}

// The program works in its data folder, whose name may be Chinese: a path is GBK text, which the
// Windows half hands to the system as UTF-16.
TEST(EnterDirectory, folderWithAChineseName_becomesTheCurrentOne) {
    test::TempFolder folder;
    const Text chinese = folder / gbk("程序 数据");
    ASSERT_TRUE(make_directory(chinese));
    const std::filesystem::path before = std::filesystem::current_path();
    EXPECT_TRUE(enter_directory(chinese));
#ifdef _WIN32
    EXPECT_TRUE(std::filesystem::current_path().wstring().ends_with(L"\\程序 数据"))
        << std::filesystem::current_path().string();
#else
    EXPECT_EQ(std::filesystem::current_path().string(), chinese);
#endif
    EXPECT_FALSE(enter_directory(folder / "missing"));
    std::filesystem::current_path(before);
}

} // namespace
} // namespace lorvane
