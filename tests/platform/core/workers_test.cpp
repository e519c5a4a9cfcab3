// The worker pool: every index of a pass exactly once and finished when the call returns,
// for counts below, at and above the thread count, pass after pass, handed out in runs, in
// order or both; indices in order start lowest first; passes started from inside a pass or
// from another thread at the same time run too.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/core/workers.h"

namespace {

class WorkerPool : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { core::setWorkerThreads(GetParam()); }
  void TearDown() override { core::setWorkerThreads(0); }
};

TEST_P(WorkerPool, EveryIndexOnceAndDoneOnReturn) {
  ASSERT_EQ(core::workerThreads(), GetParam());
  for (int count : {0, 1, 2, 3, 14, 15, 16, 192, 1000}) {
    // None, some and all of them in order.
    for (int inOrder : {0, count / 3, count}) {
      SCOPED_TRACE(testing::Message() << count << " indices, " << inOrder << " in order");
      std::vector<int> runs(static_cast<std::size_t>(count));  // plain ints: the pool orders them
      for (int pass = 0; pass < 200; ++pass)
        core::parallelFor(count, [&](int i) { ++runs[static_cast<std::size_t>(i)]; }, inOrder);
      for (int i = 0; i < count; ++i) ASSERT_EQ(runs[static_cast<std::size_t>(i)], 200) << "index " << i;
    }
  }
}

// Passes of other sizes one right after the other, each on memory of its own that is gone
// when it returns: a thread still busy with one pass, or late for it, must neither run an
// index of the next with the last one's body nor leave one of them out. The last index is
// slow, so the pass must not return before it ends. True when every index ran once.
bool passesKeepApart(int passes) {
  constexpr int kCounts[] = {3, 17, 64, 5, 200};
  for (int pass = 0; pass < passes; ++pass) {
    const int count = kCounts[pass % 5], inOrder = pass % 3 == 0 ? count / 2 : 0;
    std::vector<int> runs(static_cast<std::size_t>(count));
    core::parallelFor(
        count,
        [&](int i) {
          if (i == count - 1) std::this_thread::sleep_for(std::chrono::microseconds(20));
          ++runs[static_cast<std::size_t>(i)];
        },
        inOrder);
    for (int i = 0; i < count; ++i) {
      if (runs[static_cast<std::size_t>(i)] == 1) continue;
      ADD_FAILURE() << "index " << i << " of pass " << pass << " ran " << runs[static_cast<std::size_t>(i)] << " times";
      return false;
    }
  }
  return true;
}

TEST_P(WorkerPool, PassesOneAfterTheOtherKeepApart) { EXPECT_TRUE(passesKeepApart(3000)); }

// More indices than one pass counts go in several.
TEST_P(WorkerPool, LongPassRunsEveryIndexOnce) {
  constexpr int kCount = 150000, kInOrder = 70000;
  std::vector<int> runs(kCount);
  core::parallelFor(kCount, [&](int i) { ++runs[static_cast<std::size_t>(i)]; }, kInOrder);
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(runs[static_cast<std::size_t>(i)], 1) << "index " << i;
}

// Each index takes a ticket as it starts. Every index in order below it was handed out
// before it: one that takes its ticket later was still on its way to that on another
// thread, one per thread at most. (Handed out in runs, a thread's run starts ahead of
// lower indices.)
TEST_P(WorkerPool, IndicesInOrderStartLowestFirst) {
  constexpr int kCount = 1000, kInOrder = 700;
  const int others = GetParam() - 1;
  for (int pass = 0; pass < 20; ++pass) {
    std::atomic<int> next{0};
    std::vector<int> tickets(kCount);
    core::parallelFor(kCount, [&](int i) { tickets[static_cast<std::size_t>(i)] = next.fetch_add(1); }, kInOrder);
    for (int i = 0; i < kCount; ++i) {
      const int ticket = tickets[static_cast<std::size_t>(i)];
      const auto later =
          std::count_if(tickets.begin(), tickets.begin() + std::min(i, kInOrder), [&](int t) { return t > ticket; });
      ASSERT_LE(later, others) << "index " << i << ", pass " << pass;
    }
  }
}

// Waits up to a few seconds for `ready`.
bool waitFor(const std::function<bool()>& ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!ready())
    if (std::chrono::steady_clock::now() > deadline) return false;
  return true;
}

TEST_P(WorkerPool, ThreadStuckInOneIndexHasItsRunTakenByOthers) {
  if (GetParam() == 1) GTEST_SKIP() << "one thread does everything in order";
  constexpr int kCount = 64;
  for (int inOrder : {0, kCount}) {
    for (int pass = 0; pass < 20; ++pass) {
      std::atomic<int> done{0};
      std::atomic<bool> othersFinished{false};
      // Index 0 opens the caller's own run; it waits for every other index, its neighbours too.
      core::parallelFor(
          kCount,
          [&](int i) {
            if (i == 0) othersFinished = waitFor([&] { return done.load() == kCount - 1; });
            else done.fetch_add(1);
          },
          inOrder);
      ASSERT_TRUE(othersFinished) << "pass " << pass;
    }
  }
}

TEST_P(WorkerPool, PassInsideAPassRunsOnItsThread) {
  std::vector<int> inner(16 * 16);
  core::parallelFor(16, [&](int i) {
    const std::thread::id outer = std::this_thread::get_id();
    core::parallelFor(16, [&](int j) {
      EXPECT_EQ(std::this_thread::get_id(), outer);
      ++inner[static_cast<std::size_t>(i * 16 + j)];
    });
  });
  for (int v : inner) ASSERT_EQ(v, 1);
}

TEST_P(WorkerPool, PassesFromTwoThreadsAtOnce) {
  std::vector<int> a(100), b(100);
  std::thread other([&] {
    for (int pass = 0; pass < 100; ++pass) core::parallelFor(100, [&](int i) { ++b[static_cast<std::size_t>(i)]; });
  });
  for (int pass = 0; pass < 100; ++pass) core::parallelFor(100, [&](int i) { ++a[static_cast<std::size_t>(i)]; });
  other.join();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(a[static_cast<std::size_t>(i)], 100);
    ASSERT_EQ(b[static_cast<std::size_t>(i)], 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkerPool, ::testing::Values(1, 2, 3, 15));

// A pass of `count` indices, each held until `threads` threads have come in: true when
// that many came.
bool threadsMeetInOnePass(int count, std::size_t threads) {
  std::mutex m;
  std::set<std::thread::id> seen;
  std::atomic<bool> met{true};
  core::parallelFor(count, [&](int) {
    {
      std::lock_guard<std::mutex> lock(m);
      seen.insert(std::this_thread::get_id());
    }
    if (!waitFor([&] {
          std::lock_guard<std::mutex> lock(m);
          return seen.size() >= threads;
        }))
      met = false;
  });
  return met;
}

// Workers that have fallen asleep between passes wake for the next one: a second thread
// comes in.
TEST(WorkerPoolSleep, WorkersWakeAfterAPause) {
  core::setWorkerThreads(4);
  for (int pass = 0; pass < 3; ++pass) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(threadsMeetInOnePass(64, 2)) << "pass " << pass;
  }
  core::setWorkerThreads(0);
}

// Four threads on one core: spinning workers lose it to each other and to the caller, and
// every one still comes to every pass, and passes keep apart.
TEST(WorkerPoolSleep, WorkersThatLostTheirCoreStillComeToEveryPass) {
  cpu_set_t machine, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof machine, &machine), 0);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &machine)) {
      CPU_SET(cpu, &one);
      break;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  core::setWorkerThreads(4);  // its threads start on the one core
  for (int pass = 0; pass < 30; ++pass) {
    ASSERT_TRUE(threadsMeetInOnePass(8, 4)) << "pass " << pass;
    // Pauses short enough for the workers to spin through them, on a core they share.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Back to back, on one core a thread is often late for a pass that is over.
  EXPECT_TRUE(passesKeepApart(300));
  core::setWorkerThreads(1);  // no thread left on the one core
  ASSERT_EQ(sched_setaffinity(0, sizeof machine, &machine), 0);
  core::setWorkerThreads(0);
}

}  // namespace
