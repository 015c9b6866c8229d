// Work done beside the caller on threads that are kept for it: the answers, work that must run at
// once on many threads, a failure inside the work, and an answer let go of while its work runs.

#include "text/beside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lorvane {
namespace {

TEST(Beside, givesWhatTheWorkReturnsFromAnotherThread) {
    const std::thread::id caller = std::this_thread::get_id();
    // Several rounds, so that later work goes to threads whose earlier work is done.
    for (int round = 0; round < 5; ++round) {
        std::thread::id worker;
        BesideAnswer<std::string> text = beside([&worker, round] {
            worker = std::this_thread::get_id();
            return "round " + std::to_string(round);
        });
        EXPECT_EQ(text.get(), "round " + std::to_string(round));
        EXPECT_NE(worker, caller);

        int sum = 0;
        BesideAnswer<void> nothing = beside([&sum] {
            for (int i = 1; i <= 100; ++i) {
                sum += i;
            }
        });
        nothing.get();
        EXPECT_EQ(sum, 5050);
    }
}

TEST(Beside, runsEveryWorkAtOnceWhenEachWaitsForTheOthers) {
    // Each work waits until all have started: work queued behind a busy thread would never start,
    // and none would end.
    constexpr int works = 12;
    std::mutex mutex;
    std::condition_variable all_started;
    int started = 0;
    std::vector<BesideAnswer<int>> answers;
    for (int i = 0; i < works; ++i) {
        answers.push_back(beside([&, i] {
            std::unique_lock lock(mutex);
            ++started;
            all_started.notify_all();
            all_started.wait(lock, [&] { return started == works; });
            return i * i;
        }));
    }
    for (int i = 0; i < works; ++i) {
        EXPECT_EQ(answers[static_cast<std::size_t>(i)].get(), i * i);
    }
    EXPECT_EQ(started, works);
}

TEST(Beside, aFailureInTheWorkComesOutOfTheAnswer) {
    BesideAnswer<int> answer = beside([]() -> int { throw std::runtime_error("no room"); });
    EXPECT_THROW(answer.get(), std::runtime_error);
    // The thread that ran it goes on serving.
    BesideAnswer<int> next = beside([] { return 7; });
    EXPECT_EQ(next.get(), 7);
}

TEST(Beside, anAnswerLetGoOfWaitsForItsWork) {
    for (int round = 0; round < 20; ++round) {
        std::promise<void> go;
        std::shared_future<void> may_go = go.get_future().share();
        std::atomic<bool> finished = false;
        {
            BesideAnswer<void> answer = beside([may_go, &finished] {
                may_go.wait();
                finished = true;
            });
            go.set_value();
        }
        EXPECT_TRUE(finished) << "round " << round;
    }
}

} // namespace
} // namespace lorvane
