#include "platform/run_dir.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace lorvane {
namespace {

TEST(RunDir, executablesFolder_hasNoTrailingSeparator) {
    const std::string expected = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(run_dir(), expected);
    EXPECT_FALSE(run_dir().ends_with("/"));
}

TEST(MakeDirectory, oneLevel_madeOrAcceptedWhenPresent) {
    test::TempFolder folder;
    EXPECT_TRUE(make_directory(folder / "Data"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Data"));
    EXPECT_TRUE(make_directory(folder / "Data"));
    EXPECT_FALSE(make_directory(folder / "missing/Data"));
    test::write_bytes(folder / "file", "x");
    EXPECT_FALSE(make_directory(folder / "file"));
}

} // namespace
} // namespace lorvane
