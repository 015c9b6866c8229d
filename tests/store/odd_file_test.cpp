// The data file where it is no ordinary file in an ordinary folder: a FIFO, a device or a folder in
// its place, a symbolic link, a file too large to hold, a folder that takes no new files, a folder
// that cannot be flushed, a file saved with LF line ends, and another copy holding the lock.

#include "many_lines.h"
#include "store/profile.h"
#include "temp_folder.h"
#include "text/hex_print.h"
#include "without_file_override.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lorvane::profile {
namespace {

using test::hex;
using test::read_bytes;
using test::stat_of;
using test::write_bytes;

class OddFile : public testing::Test {
protected:
    // Writes "[s] a=1" into Data/URL.ini, gives the Data folder `mode`, and adds "b=2" as a copy of the
    // program run by an ordinary user would; the folder's mode is put back afterwards. True when the
    // write reported success.
    bool write_in_folder_of_mode(mode_t mode) {
        ::mkdir(data_folder_.c_str(), 0755);
        write_bytes(data_path_, "[s]\r\na=1\r\n");
        if (::chmod(data_folder_.c_str(), mode) != 0) {
            ADD_FAILURE() << "chmod " << data_folder_;
        }
        bool written = false;
        {
            const test::WithoutFileOverride as_anyone;
            written = write_value(data_path_, "s", "b", "2");
        }
        ::chmod(data_folder_.c_str(), 0755);
        return written;
    }

    test::TempFolder folder_;
    const std::string path_ = folder_ / "URL.ini";
    const std::string data_folder_ = folder_ / "Data";
    const std::string data_path_ = data_folder_ + "/URL.ini";
};

// What takes the data file's place, made at `path`.
struct NotAFile {
    const char* name;
    void (*make)(const std::string& path);
};

void PrintTo(const NotAFile& c, std::ostream* os) {
    *os << c.name;
}

class NotARegularFile : public OddFile, public testing::WithParamInterface<NotAFile> {};

// Reading must not wait for a FIFO's writer or read a device without end; writes are refused and
// leave the thing as it was.
TEST_P(NotARegularFile, readsAsUnreadable_andRefusesWrites) {
    GetParam().make(path_);
    struct stat before {};
    ASSERT_EQ(::lstat(path_.c_str(), &before), 0);
    EXPECT_EQ(read_file(path_), std::nullopt);
    EXPECT_EQ(read_value(path_, "s", "k"), "");
    EXPECT_FALSE(write_value(path_, "s", "k", "v"));
    EXPECT_FALSE(delete_key(path_, "s", "k"));
    EXPECT_FALSE(delete_section(path_, "s"));
    struct stat after {};
    ASSERT_EQ(::lstat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(
    Places, NotARegularFile,
    testing::Values(NotAFile{"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
                    NotAFile{"device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }},
                    NotAFile{"folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0755), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OddFile, symbolicLink_isWrittenThrough_andStays) {
    ASSERT_EQ(::mkdir((folder_ / "elsewhere").c_str(), 0755), 0);
    const std::string target = folder_ / "elsewhere/kept.ini";
    write_bytes(target, "[s]\r\na=1\r\n");
    ASSERT_EQ(::symlink("elsewhere/kept.ini", path_.c_str()), 0);

    ASSERT_TRUE(write_value(path_, "s", "b", "2"));
    struct stat link {};
    ASSERT_EQ(::lstat(path_.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link became a plain file";
    EXPECT_EQ(hex(*read_bytes(target)), hex("[s]\r\na=1\r\nb=2\r\n"));
    EXPECT_EQ(read_value(path_, "s", "b"), "2");
    EXPECT_EQ(test::TempFolder::names_in(folder_ / "elsewhere"), std::vector<std::string>{"kept.ini"});
}

TEST_F(OddFile, danglingSymbolicLink_makesItsTarget) {
    ASSERT_EQ(::symlink("made.ini", path_.c_str()), 0);
    ASSERT_TRUE(write_value(path_, "s", "k", "v"));
    struct stat link {};
    ASSERT_EQ(::lstat(path_.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(hex(read_bytes(folder_ / "made.ini").value_or("(none)")), hex("[s]\r\nk=v\r\n"));
}

// A file beyond what the program holds reads as unreadable; it is neither changed nor read whole.
TEST_F(OddFile, tooLargeToHold_readsAsUnreadable_andRefusesWrites) {
    constexpr off_t size = 256 * 1024 * 1024 + 1;
    write_bytes(path_, "[s]\r\nk=v\r\n");
    ASSERT_EQ(::truncate(path_.c_str(), size), 0); // sparse: costs no disk
    const ino_t before = stat_of(path_).st_ino;
    EXPECT_EQ(read_file(path_), std::nullopt);
    EXPECT_EQ(read_value(path_, "s", "k"), "");
    EXPECT_FALSE(write_value(path_, "s", "k", "w"));
    EXPECT_EQ(stat_of(path_).st_ino, before);
    EXPECT_EQ(stat_of(path_).st_size, size);
}

// A folder that takes no new file (no write permission) with a writable file in it: the change is
// made in place, under a lock on the data file itself, since no lock file can be made there.
TEST_F(OddFile, folderWithoutWritePermission_fileRewrittenInPlace) {
    ::mkdir(data_folder_.c_str(), 0755);
    write_bytes(data_path_, "[s]\r\n");
    const ino_t before = stat_of(data_path_).st_ino;
    EXPECT_TRUE(write_in_folder_of_mode(0555));
    EXPECT_EQ(hex(*read_bytes(data_path_)), hex("[s]\r\na=1\r\nb=2\r\n"));
    EXPECT_EQ(stat_of(data_path_).st_ino, before);
    EXPECT_EQ(test::TempFolder::names_in(data_folder_), std::vector<std::string>{"URL.ini"});
}

// The same folder, and many lines removed at once: the kept lines are written in place part by part.
TEST_F(OddFile, folderWithoutWritePermission_keysDeletedInPlace) {
    // More lines than the system writes parts in one call.
    const test::ManyLines lines = test::every_third_line_asked(4000);
    ::mkdir(data_folder_.c_str(), 0755);
    write_bytes(data_path_, lines.before + "[t]\r\nrecord 0=0\r\n");
    const ino_t inode = stat_of(data_path_).st_ino;
    ASSERT_EQ(::chmod(data_folder_.c_str(), 0555), 0);
    std::vector<bool> removed;
    bool written = false;
    {
        const test::WithoutFileOverride as_anyone;
        written = delete_keys(data_path_, "s", lines.keys, removed);
    }
    ::chmod(data_folder_.c_str(), 0755);
    EXPECT_TRUE(written);
    EXPECT_EQ(removed, std::vector<bool>(lines.keys.size(), true));
    EXPECT_TRUE(read_bytes(data_path_) == lines.after + "[t]\r\nrecord 0=0\r\n");
    EXPECT_EQ(stat_of(data_path_).st_ino, inode);
}

// The folder cannot be opened to be flushed (no read permission), while the rename into it works:
// the new file is in place, so the change is reported as made.
TEST_F(OddFile, folderThatCannotBeFlushed_changeStillReportedAsMade) {
    EXPECT_TRUE(write_in_folder_of_mode(0333));
    EXPECT_EQ(hex(*read_bytes(data_path_)), hex("[s]\r\na=1\r\nb=2\r\n"));
}

// Saved by an editor that ends lines with LF alone: read with LF as the line end, and written back
// with CR LF throughout at the first change.
TEST_F(OddFile, lineFeedOnlyFile_readsByLines_andFirstWriteUsesCrLf) {
    write_bytes(path_, "[s]\na=1\nb=2\n[t]\nc=3");
    EXPECT_EQ(read_value(path_, "s", "b"), "2");
    EXPECT_EQ(read_value(path_, "t", "c"), "3");
    EXPECT_EQ(hex(read_file(path_).value_or("")), hex("[s]\r\na=1\r\nb=2\r\n[t]\r\nc=3"));
    ASSERT_TRUE(write_value(path_, "s", "d", "4"));
    // The last line had no line end and keeps none: only the line ends the file had change.
    EXPECT_EQ(hex(*read_bytes(path_)), hex("[s]\r\na=1\r\nb=2\r\nd=4\r\n[t]\r\nc=3"));
}

// One lone LF in a file with CR LF line ends is part of its line: an old record whose title held a
// line break keeps its address.
TEST_F(OddFile, loneLineFeedInCrLfFile_staysPartOfItsLine) {
    write_bytes(path_, "[h]\r\nk=title\nmore|http://a/\r\n");
    EXPECT_EQ(hex(read_value(path_, "h", "k")), hex("title\nmore|http://a/"));
    ASSERT_TRUE(write_value(path_, "h", "n", "x"));
    EXPECT_EQ(hex(*read_bytes(path_)), hex("[h]\r\nk=title\nmore|http://a/\r\nn=x\r\n"));
}

// Another copy holds the lock and never lets go: the change gives up after a bounded wait and
// leaves the file as it was.
TEST_F(OddFile, lockHeldByAnotherCopy_writeGivesUpAndChangesNothing) {
    write_bytes(path_, "[s]\r\na=1\r\n");
    ASSERT_TRUE(write_value(path_, "s", "b", "2")); // makes the lock file
    const int held = ::open((folder_ / ".URL.ini.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto started = std::chrono::steady_clock::now();
    const bool written = write_value(path_, "s", "c", "3");
    const auto waited = std::chrono::steady_clock::now() - started;
    ::close(held);
    EXPECT_FALSE(written);
    EXPECT_EQ(hex(*read_bytes(path_)), hex("[s]\r\na=1\r\nb=2\r\n"));
    // The wait is the property here: the change waited for the lock (about five seconds) and then gave
    // up by itself, which its coming back at all shows.
    EXPECT_GE(waited, std::chrono::milliseconds(4500));
}

} // namespace
} // namespace lorvane::profile
