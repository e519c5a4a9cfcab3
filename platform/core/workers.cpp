// The worker pool: threads of our own, each with a fixed share of every pass.
//
// A pass cuts [0, count) into one run of neighbouring indices per thread, the same runs for
// the same count every time, so a tile of the picture is cleared and drawn on one core frame
// after frame; each thread then takes what is left of the others' runs. Indices asked for in
// order come before the runs, one at a time from a count all threads share. Between passes
// the workers spin before they sleep, as long as the pauses between recent passes were,
// when those were short: at thousands of frames a second the next pass comes sooner than a
// sleeping thread wakes up, while at sixty frames a second nobody spins for long.
//
// The caller publishes a pass by a generation count, odd while it writes the pass down;
// workers count themselves in before they read it, so the caller rewrites it only when none
// is inside.
#include "platform/core/workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace core {

namespace {

constexpr int kMostThreads = 256;
using Clock = std::chrono::steady_clock;
// How long an idle worker keeps looking for the next pass before it sleeps: at least
// kLeastSpin, and half as long again as the longest of the last kPausesKept pauses between
// passes that were no longer than kLongestSpunPause.
constexpr auto kLeastSpin = std::chrono::microseconds(100);
constexpr auto kLongestSpunPause = std::chrono::microseconds(1500);
constexpr int kPausesKept = 16;

int machineThreads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// LUMIVEX_THREADS when it is a count, else the machine's.
int threadsFromEnvironment() {
  const char* text = std::getenv("LUMIVEX_THREADS");
  if (!text || !*text) return machineThreads();
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 1 || n > kMostThreads) {
    std::fprintf(stderr, "LUMIVEX_THREADS=%s is not a thread count from 1 to %d; using %d\n", text, kMostThreads,
                 machineThreads());
    return machineThreads();
  }
  return static_cast<int>(n);
}

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Set on a thread while it works on a pass: a pass started from inside one runs on that
// thread alone.
thread_local bool insidePass = false;

class Pool {
 public:
  explicit Pool(int threads) : threads_(threads), shares_(std::make_unique<Share[]>(static_cast<std::size_t>(threads))) {
    for (int slot = 1; slot < threads; ++slot) workers_.emplace_back([this, slot] { work(slot); });
  }

  ~Pool() {
    std::lock_guard<std::mutex> lock(caller_);
    openPass([this] { stopping_ = true; });
    generation_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int threads() const { return threads_; }

  void run(int count, void (*body)(void*, int), void* context, int inOrder) {
    auto alone = [&] {
      for (int i = 0; i < count; ++i) body(context, i);
    };
    if (threads_ == 1 || count <= 1 || insidePass) return alone();
    // Another thread's pass holds the pool: this one runs here.
    std::unique_lock<std::mutex> lock(caller_, std::try_to_lock);
    if (!lock.owns_lock()) return alone();
    insidePass = true;
    const Clock::time_point passStart = Clock::now();
    openPass([&] {
      body_ = body;
      context_ = context;
      inOrder_ = std::clamp(inOrder, 0, count);
      next_.store(0, std::memory_order_relaxed);
      const int inRuns = count - inOrder_;
      for (int slot = 0; slot < threads_; ++slot)
        shares_[static_cast<std::size_t>(slot)].left.store(
            Share::pack(inOrder_ + first(slot, inRuns), inOrder_ + first(slot + 1, inRuns)), std::memory_order_relaxed);
      remaining_.store(count, std::memory_order_relaxed);
    });
    if (sleepers_.load() > 0) generation_.notify_all();
    takeIndices(0);
    for (int spins = 0; remaining_.load(std::memory_order_acquire) != 0; ++spins) {
      if (spins < 4096) relax();
      else std::this_thread::yield();
    }
    insidePass = false;
    notePause(passStart);
    lastPassEnd_ = Clock::now();
  }

 private:
  // The indices a thread is offered first: [first(slot), first(slot + 1)).
  int first(int slot, int count) const {
    return static_cast<int>(static_cast<std::int64_t>(slot) * count / threads_);
  }

  // Keeps the pause before the pass that starts at `start` and sets the workers' spin time.
  void notePause(Clock::time_point start) {
    pauses_[nextPause_] = start - lastPassEnd_;
    nextPause_ = (nextPause_ + 1) % kPausesKept;
    Clock::duration longest = kLeastSpin;
    for (const Clock::duration p : pauses_)
      if (p <= kLongestSpunPause) longest = std::max(longest, p + p / 2);
    spinTime_.store(longest.count(), std::memory_order_relaxed);
  }

  // Closes the current pass, waits until no worker is inside it, writes the next one
  // down and opens it.
  template <class WriteDown>
  void openPass(WriteDown writeDown) {
    const std::uint32_t g = generation_.load(std::memory_order_relaxed);
    generation_.store(g + 1);
    while (inside_.load() != 0) relax();
    writeDown();
    generation_.store(g + 2);
  }

  void work(int slot) {
    insidePass = true;
    std::uint32_t seen = 0;
    for (;;) {
      const std::uint32_t g = awaitPass(seen);
      inside_.fetch_add(1);
      if (generation_.load() != g) {  // closed again before we got in
        inside_.fetch_sub(1);
        continue;
      }
      seen = g;
      const bool stop = stopping_;
      if (!stop) takeIndices(slot);
      inside_.fetch_sub(1);
      if (stop) return;
    }
  }

  // An open generation other than `seen`.
  std::uint32_t awaitPass(std::uint32_t seen) {
    auto start = Clock::now();
    for (int spins = 0;; ++spins) {
      const std::uint32_t g = generation_.load(std::memory_order_acquire);
      if ((g & 1) == 0 && g != seen) return g;
      relax();
      if ((spins & 63) != 63) continue;
      if (Clock::now() - start < Clock::duration(spinTime_.load(std::memory_order_relaxed))) continue;
      sleepers_.fetch_add(1);
      generation_.wait(g);
      sleepers_.fetch_sub(1);
      start = Clock::now();
    }
  }

  // The indices in order, then this thread's own run from its front, then the others' from
  // their backs, so that an owner a little late still finds most of its run.
  void takeIndices(int slot) {
    int done = 0;
    if (inOrder_ > 0)
      for (int i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < inOrder_; ++done) body_(context_, i);
    for (int i; (i = shares_[static_cast<std::size_t>(slot)].takeFront()) >= 0; ++done) body_(context_, i);
    for (int k = 1; k < threads_; ++k) {
      Share& s = shares_[static_cast<std::size_t>((slot + k) % threads_)];
      for (int i; (i = s.takeBack()) >= 0; ++done) body_(context_, i);
    }
    if (done) remaining_.fetch_sub(done, std::memory_order_release);
  }

  // The indices [front, back) of a run not taken yet, in one word.
  struct alignas(64) Share {
    std::atomic<std::uint64_t> left{0};

    static std::uint64_t pack(int front, int back) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(front)) << 32 | static_cast<std::uint32_t>(back);
    }
    // The index taken, or -1 when none is left.
    int takeFront() {
      std::uint64_t now = left.load(std::memory_order_relaxed);
      for (;;) {
        const int front = static_cast<int>(now >> 32), back = static_cast<int>(now & 0xFFFFFFFFu);
        if (front >= back) return -1;
        if (left.compare_exchange_weak(now, pack(front + 1, back), std::memory_order_relaxed)) return front;
      }
    }
    int takeBack() {
      std::uint64_t now = left.load(std::memory_order_relaxed);
      for (;;) {
        const int front = static_cast<int>(now >> 32), back = static_cast<int>(now & 0xFFFFFFFFu);
        if (front >= back) return -1;
        if (left.compare_exchange_weak(now, pack(front, back - 1), std::memory_order_relaxed)) return back - 1;
      }
    }
  };

  const int threads_;
  std::unique_ptr<Share[]> shares_;
  std::vector<std::thread> workers_;
  std::mutex caller_;
  // The pass, written while the generation is odd.
  void (*body_)(void*, int) = nullptr;
  void* context_ = nullptr;
  int inOrder_ = 0;  // [0, inOrder_) in order, the rest in runs
  bool stopping_ = false;
  // The caller's: when its last pass ended, and the pauses before the last passes.
  Clock::time_point lastPassEnd_ = Clock::now();
  Clock::duration pauses_[kPausesKept] = {};
  int nextPause_ = 0;
  alignas(64) std::atomic<Clock::rep> spinTime_{Clock::duration(kLeastSpin).count()};
  alignas(64) std::atomic<std::uint32_t> generation_{0};
  alignas(64) std::atomic<int> inside_{0};
  alignas(64) std::atomic<int> remaining_{0};
  alignas(64) std::atomic<int> next_{0};  // the next index in order
  alignas(64) std::atomic<int> sleepers_{0};
};

// Never destroyed: its workers sleep through the program's exit.
std::unique_ptr<Pool>& pool() {
  static auto* p = new std::unique_ptr<Pool>(std::make_unique<Pool>(threadsFromEnvironment()));
  return *p;
}

}  // namespace

int workerThreads() { return pool()->threads(); }

void setWorkerThreads(int n) {
  std::unique_ptr<Pool>& p = pool();
  const int threads = n < 1 ? machineThreads() : std::min(n, kMostThreads);
  if (p->threads() == threads) return;
  p.reset();
  p = std::make_unique<Pool>(threads);
}

void forEachIndex(int count, void (*body)(void*, int), void* context, int inOrder) {
  pool()->run(count, body, context, inOrder);
}

}  // namespace core
