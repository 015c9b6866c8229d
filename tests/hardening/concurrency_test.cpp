// Two copies of the program changing the data file at the same moment: the advisory lock makes
// every read-modify-write whole, so neither loses what the other wrote.

#include "byte_diff.h"
#include "child_process.h"
#include "writer_script.h"

#include "store/data_folder.h"
#include "store/section_keys.h"
#include "store/snapshot.h"
#include "text/hex_print.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace lorvane {
namespace {

using namespace std::chrono_literals;

// The remover takes old records 0 to 249 in batches of 10, leaving 250 old and 500 new records:
// 750 at the end.
constexpr int links_per_copy = 500;
constexpr int old_records = 500;
constexpr int removed_records = 250;
constexpr int new_records = 500;
constexpr int removal_batch = 10;
// run_timeout is per copy, and the copies are waited for one after the other.
constexpr auto ready_timeout = 60s;
constexpr auto run_timeout = 300s;

const Text links_header = "[\xBF\xC9\xD1\xA1\xD7\xE9\xBA\xCF\xC1\xB4\xBD\xD3]"; // [可选组合链接]
const Text selector_lines = "[\xD7\xE9\xBA\xCF\xBF\xF2\xC5\xE4\xD6\xC3]\r\n"    // [组合框配置]
                            "\xC4\xAC\xC8\xCF\xD1\xA1\xD6\xD0\xCF\xEE=0\r\n";   // 默认选中项=0
const Text history_header = "[\xC0\xFA\xCA\xB7\xBC\xC7\xC2\xBC]";               // [历史记录]

// The times a copy prints on "start" and "end" lines; a missing line leaves 0, and a span of 0 to
// 0 fails the overlap check.
struct Span {
    long long start = 0;
    long long end = 0;
};

class ConcurrentCopies : public test::DataFolderTest {
protected:
    // Starts both copies and, once both are ready, lets them begin their work at the same moment.
    void run_together(const std::vector<std::string>& first, const std::vector<std::string>& second) {
        std::vector<Span> spans;
        std::vector<std::unique_ptr<test::ChildProcess>> copies;
        for (const auto* args : {&first, &second}) {
            // Every copy gets the writer program, the run folder and "on-cue", then its own
            // operation and counts.
            std::vector<std::string> full{LORVANE_DATA_WRITER, run_dir_.path(), "on-cue"};
            full.insert(full.end(), args->begin(), args->end());
            copies.push_back(std::make_unique<test::ChildProcess>(full));
        }
        // Both copies must be ready before either gets "go", so their work begins as nearly
        // together as two writes to two pipes allow.
        for (auto& copy : copies) {
            ASSERT_EQ(copy->next_line(ready_timeout), "ready") << "a copy did not start";
        }
        for (auto& copy : copies) {
            ASSERT_TRUE(copy->send_line("go"));
        }
        for (auto& copy : copies) {
            const auto status = copy->wait_for_exit(std::chrono::duration_cast<std::chrono::milliseconds>(run_timeout));
            ASSERT_TRUE(status) << "a copy did not finish in time";
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "failed writes: " << WEXITSTATUS(*status);
            Span span;
            // Read after the copy has exited, so the timeout only bounds draining what is already
            // in the pipe.
            for (const std::string& line : copy->remaining_lines(1s)) {
                if (line.starts_with("start ")) {
                    span.start = std::stoll(line.substr(6));
                } else if (line.starts_with("end ")) {
                    span.end = std::stoll(line.substr(4));
                }
            }
            spans.push_back(span);
        }
        // The test means something only if the two really worked at the same time.
        ASSERT_EQ(spans.size(), 2u);
        // Two spans overlap when each starts before the other ends: 100-300 and 200-400 do;
        // 100-200 and 200-300 do not, since touching counts as apart.
        EXPECT_TRUE(spans[0].start < spans[1].end && spans[1].start < spans[0].end)
            << "the copies did not overlap: " << spans[0].start << "-" << spans[0].end << ", " << spans[1].start << "-"
            << spans[1].end;
    }
};

TEST_F(ConcurrentCopies, addLinks_twoCopiesFiveHundredEach_keepAllThousand) {
    write_data(links_header + "\r\n" + selector_lines);
    run_together({"add-links", "a", std::to_string(links_per_copy)},
                 {"add-links", "b", std::to_string(links_per_copy)});

    const DataSnapshot data = DataSnapshot::load(file_);
    const TextList keys = data.list_section_keys(links_header);
    // 2 × 500 = 1000 keys: no link either copy added was lost.
    ASSERT_EQ(keys.size(), 2u * links_per_copy);
    // Each copy's links stand in the order it added them, interleaved with the other's.
    for (const std::string prefix : {"a", "b"}) {
        TextList own;
        for (const Text& key : keys) {
            if (key.starts_with(prefix + "-")) {
                own.push_back(key);
            }
        }
        ASSERT_EQ(own.size(), static_cast<std::size_t>(links_per_copy)) << prefix;
        for (int i = 0; i < links_per_copy; ++i) {
            EXPECT_EQ(own[i], test::numbered_key(prefix, i));
            EXPECT_EQ(data.read_entry(link_section(), own[i]), test::link_address(prefix, i));
        }
    }
    // The selector section stands after the links, so a text still ending with it shows new links
    // went into their own section and not to the end of the file.
    EXPECT_TRUE(data.text().ends_with(selector_lines)) << "the selector section was disturbed";
}

TEST_F(ConcurrentCopies, recordAndRemoveHistory_atOnce_loseNothingThatWasNotRemoved) {
    const Text links = links_header + "\r\nA=https://a.example/?url=\r\n";
    Text history = history_header + "\r\n";
    for (int i = 0; i < old_records; ++i) {
        history += test::numbered_key("old", i) + "=" + test::history_value("old", i) + "\r\n";
    }
    // Links, selector, then 500 old records in history, the last section, where new records are
    // added.
    write_data(links + selector_lines + history);
    run_together({"record-history", "new", std::to_string(new_records)},
                 {"remove-history", "old", "0", std::to_string(removed_records), std::to_string(removal_batch)});

    // Exactly the records not removed, in file order: the old ones left, then the new ones.
    Text expected = links + selector_lines + history_header + "\r\n";
    // The expected file keeps old records 250 to 499, then all 500 new ones in the order recorded.
    for (int i = removed_records; i < old_records; ++i) {
        expected += test::numbered_key("old", i) + "=" + test::history_value("old", i) + "\r\n";
    }
    for (int i = 0; i < new_records; ++i) {
        expected += test::numbered_key("new", i) + "=" + test::history_value("new", i) + "\r\n";
    }
    // The whole text is compared byte for byte, with the first difference shown to locate a loss
    // or a misplaced line.
    EXPECT_TRUE(data() == expected) << test::first_difference(data(), expected);
    // 500 − 250 + 500 = 750 keys, so no record was duplicated or lost.
    EXPECT_EQ(list_section_keys(history_header).size(),
              static_cast<std::size_t>(old_records - removed_records + new_records));
}

} // namespace
} // namespace lorvane
