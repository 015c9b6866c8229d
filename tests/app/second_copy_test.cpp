// The program itself started twice over one data folder, on the offscreen platform: the second copy
// hands its address to the first and ends with status 0, and the first opens it once and records it
// once, with the page's title; two copies started at the same moment agree on the one that answers.
//
// The browser is an xdg-open of the test's, first on PATH, which prints "opened <address>" to the
// program's standard output. The pages are served on 127.0.0.1 by the web tests' local servers; the
// announcement goes to a proxy on a closed local port, so no host name is looked up.

#include "child_process.h"
#include "local_servers.h"

#include "store/data_file.h"
#include "store/snapshot.h"
#include "text/gbk.h"
#include "web/address.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lorvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for events, never a measure of speed: how long a copy may take to start, open and record,
// on a loaded machine and in a sanitizer build.
constexpr auto patience = 60s;
constexpr auto look_again = 20ms;

const std::string prefix = "https://jx.example/?url=";

// A program folder of its own, a runtime folder for the copies' socket and the browser stub.
class Desk {
public:
    Desk() {
        char name[] = "/tmp/lorvane-second-copy-XXXXXX";
        if (mkdtemp(name) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = name;
        fs::create_directories(root_ / "data/Data");
        fs::create_directories(root_ / "bin");
        fs::create_directory(root_ / "run");
        fs::permissions(root_ / "run", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(root_ / "data/Data/URL.ini", std::ios::binary)
            << gbk("[可选组合链接]\r\n甲=") << prefix << "\r\n";
        const fs::path opener = root_ / "bin/xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf 'opened %s\\n' \"$1\"\n";
        fs::permissions(opener, fs::perms::owner_all, fs::perm_options::replace);
    }
    ~Desk() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;

    // The program over this folder with `addresses`.
    std::unique_ptr<ChildProcess> start(const std::vector<std::string>& addresses) const {
        std::vector<std::string> arguments{LORVANE_PROGRAM, "--data-dir", (root_ / "data").string()};
        arguments.insert(arguments.end(), addresses.begin(), addresses.end());
        return std::make_unique<ChildProcess>(arguments, environment());
    }

    // The records of "历史记录", value by value, once there are `count` of them.
    std::vector<std::string> history(std::size_t count) const {
        std::vector<std::string> values;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        do {
            const DataSnapshot data = DataSnapshot::load(DataFile((root_ / "data").string()));
            values.clear();
            for (const Text& key : data.list_section_keys(section_header(history_section()))) {
                values.push_back(data.read_entry(history_section(), key));
            }
            if (values.size() >= count) {
                break;
            }
            std::this_thread::sleep_for(look_again);
        } while (std::chrono::steady_clock::now() < deadline);
        return values;
    }

    std::size_t sockets() const {
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(root_ / "run")) {
            count += entry.is_socket() ? 1 : 0;
        }
        return count;
    }

private:
    // This process's environment without proxies, a runtime folder, a platform or a desktop of its own.
    std::vector<std::string> environment() const {
        static const int proxy_port = testing::closed_port();
        const std::string proxy = "http://127.0.0.1:" + std::to_string(proxy_port);
        std::vector<std::string> variables{
            "PATH=" + (root_ / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
            "XDG_RUNTIME_DIR=" + (root_ / "run").string(),
            "QT_QPA_PLATFORM=offscreen",
            "ASAN_OPTIONS=detect_leaks=0",
            "https_proxy=" + proxy,
            "all_proxy=" + proxy,
            "no_proxy=127.0.0.1",
        };
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string entry = *variable;
            const std::string name = entry.substr(0, entry.find('='));
            const bool ours = name == "PATH" || name == "XDG_RUNTIME_DIR" || name == "QT_QPA_PLATFORM" ||
                              name == "ASAN_OPTIONS" || name.find("proxy") != std::string::npos ||
                              name.find("PROXY") != std::string::npos;
            if (!ours) {
                variables.push_back(entry);
            }
        }
        return variables;
    }

    fs::path root_;
};

// An address on the local HTTP server whose page has this title.
std::string titled_page(const std::string& title) {
    return testing::local_servers().http("/page?body=" +
                                         percent_encoded("<html><head><title>" + title + "</title></head></html>"));
}

// The whole address percent-encoded, as the bookmarklet's encodeURIComponent writes it.
std::string lorvane_link(const std::string& address) {
    return "lorvane:" + percent_encoded(address);
}

bool exited_with_zero(const std::optional<int>& status) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

TEST(SecondCopy, handsItsAddressToTheRunningCopy_oneOpeningOneRecord) {
    const Desk desk;
    const std::string own = titled_page("First");
    auto first = desk.start({own});
    ASSERT_EQ(first->next_line(patience), "opened " + prefix + own);

    const std::string handed = titled_page("Second page");
    auto second = desk.start({lorvane_link(handed)});
    const std::optional<int> status = second->wait_for_exit(patience);
    ASSERT_TRUE(status.has_value()) << "the second copy did not end";
    EXPECT_TRUE(exited_with_zero(status)) << "status " << *status;
    // The second copy opened nothing itself; the first opened the address once.
    EXPECT_EQ(second->remaining_lines(patience), std::vector<std::string>{});
    EXPECT_EQ(first->next_line(patience), "opened " + prefix + handed);

    const std::vector<std::string> history = desk.history(2);
    EXPECT_EQ(history, (std::vector<std::string>{"First|" + own, "Second page|" + handed}));
    EXPECT_EQ(first->wait_for_exit(0ms), std::nullopt) << "the first copy ended";
    EXPECT_EQ(first->next_line(0ms), std::nullopt) << "a further opening";
    EXPECT_EQ(desk.sockets(), 1U);
}

TEST(SecondCopy, twoCopiesStartedTogether_agreeOnTheOneThatAnswers) {
    constexpr int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Desk desk;
        const std::string one = titled_page("One " + std::to_string(round));
        const std::string two = titled_page("Two " + std::to_string(round));
        std::vector<std::unique_ptr<ChildProcess>> copies;
        copies.push_back(desk.start({one}));
        copies.push_back(desk.start({two}));

        // One of them hands its address over and ends; the other goes on.
        std::optional<std::size_t> ended;
        std::optional<int> status;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            for (std::size_t i = 0; i < copies.size() && !ended; ++i) {
                status = copies[i]->wait_for_exit(look_again);
                if (status) {
                    ended = i;
                }
            }
        }
        ASSERT_TRUE(ended.has_value()) << "neither copy ended";
        EXPECT_TRUE(exited_with_zero(status)) << "status " << *status;
        ChildProcess& answering = *copies[1 - *ended];
        EXPECT_EQ(answering.wait_for_exit(0ms), std::nullopt) << "both copies ended";

        std::set<std::string> opened;
        for (int i = 0; i < 2; ++i) {
            if (const auto line = answering.next_line(patience)) {
                opened.insert(*line);
            }
        }
        EXPECT_EQ(opened, (std::set<std::string>{"opened " + prefix + one, "opened " + prefix + two}));
        EXPECT_EQ(copies[*ended]->remaining_lines(patience), std::vector<std::string>{});
        const std::vector<std::string> history = desk.history(2);
        EXPECT_EQ(std::set<std::string>(history.begin(), history.end()),
                  (std::set<std::string>{"One " + std::to_string(round) + "|" + one,
                                         "Two " + std::to_string(round) + "|" + two}));
        EXPECT_EQ(desk.sockets(), 1U);
    }
}

} // namespace
} // namespace lorvane::test
