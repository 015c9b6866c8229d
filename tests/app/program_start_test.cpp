// The program as a shell starts it: Qt's standard options reach the toolkit, whose platform is the
// one the command line names.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Finished {
    int wait_status = -1;
    std::string output; // standard output and standard error together
};

Finished run(const std::string& command) {
    Finished result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) {
        result.output.append(chunk.data(), got);
    }
    result.wait_status = pclose(pipe);
    return result;
}

// A platform that does not exist ends the program in the toolkit, which names it: the option got
// there, and was not refused as none of the program's own (status 2).
TEST(ProgramStart, platformOption_reachesTheToolkit) {
    char folder_template[] = "/tmp/lorvane-start-XXXXXX";
    ASSERT_NE(mkdtemp(folder_template), nullptr);
    const fs::path folder = folder_template;

    const Finished started =
        run("env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY '" LORVANE_PROGRAM "' --data-dir '" +
            folder.string() + "' -platform lorvane-no-such-platform");

    std::error_code ignored;
    fs::remove_all(folder, ignored);
    EXPECT_NE(started.output.find("\"lorvane-no-such-platform\""), std::string::npos) << started.output;
    EXPECT_EQ(started.output.find("Unknown option"), std::string::npos) << started.output;
    EXPECT_FALSE(WIFEXITED(started.wait_status) && WEXITSTATUS(started.wait_status) == 2) << started.output;
}

} // namespace
