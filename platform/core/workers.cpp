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
// The caller publishes a pass by a generation count and never waits for the workers to let
// go of the last one: each range of indices carries the generation it belongs to, so a
// worker late for a pass that is over finds nothing of it left and nothing of the next.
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

// The pass number and a range of indices [front, back) in one word, so that a thread late
// for a pass that is over takes nothing from the next one.
struct Range {
  std::uint32_t pass;
  int front, back;

  static Range of(std::uint64_t word) {
    return {static_cast<std::uint32_t>(word >> 32), static_cast<int>(word >> 16 & 0xFFFF),
            static_cast<int>(word & 0xFFFF)};
  }
  std::uint64_t word() const {
    return static_cast<std::uint64_t>(pass) << 32 | static_cast<std::uint64_t>(front) << 16 |
           static_cast<std::uint64_t>(back);
  }
};
constexpr int kMostIndices = 0xFFFF;

// Takes an index from `range` for pass `pass`: the front one or the back one. A range still
// of an earlier pass is first set to `fresh`, this pass's. A thread late for a pass that is
// over finds its ranges taken, of a later pass, or older and empty in it (one with indices
// was taken, and so set to it). The index, or -1 when none is left.
int take(std::atomic<std::uint64_t>& range, std::uint32_t pass, bool fromFront, Range fresh) {
  std::uint64_t now = range.load(std::memory_order_relaxed);
  for (;;) {
    Range r = Range::of(now);
    if (r.pass != pass) {
      if (static_cast<std::int32_t>(r.pass - pass) > 0) return -1;
      r = fresh;
    }
    if (r.front >= r.back) return -1;
    const int index = fromFront ? r.front++ : --r.back;
    if (range.compare_exchange_weak(now, r.word(), std::memory_order_relaxed)) return index;
  }
}

class Pool {
 public:
  explicit Pool(int threads) : threads_(threads), shares_(std::make_unique<Share[]>(static_cast<std::size_t>(threads))) {
    for (int slot = 1; slot < threads; ++slot) workers_.emplace_back([this, slot] { work(slot); });
  }

  ~Pool() {
    std::lock_guard<std::mutex> lock(caller_);
    publish({nullptr, nullptr, 0, 0, true});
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
    remaining_.store(count, std::memory_order_relaxed);
    const Pass pass{body, context, count, std::clamp(inOrder, 0, count), false};
    takeIndices(0, pass, publish(pass));
    for (int spins = 0; remaining_.load(std::memory_order_acquire) != 0; ++spins) {
      if (spins < 4096) relax();
      else std::this_thread::yield();
    }
    insidePass = false;
    notePause(passStart);
    lastPassEnd_ = Clock::now();
  }

 private:
  // A pass as the caller wrote it down for the generation `written` (0 while writing).
  // There are two, the one being handed out and the last, so that writing one down never
  // waits for a worker still reading the other; a worker that reads one being rewritten
  // sees `written` change and knows its pass is over.
  struct Pass {
    void (*body)(void*, int);
    void* context;
    int count, inOrder;  // [0, inOrder) in order, the rest in runs
    bool stopping;
  };
  struct alignas(64) PassRecord {
    std::atomic<std::uint32_t> written{0};
    std::atomic<void (*)(void*, int)> body{nullptr};
    std::atomic<void*> context{nullptr};
    std::atomic<int> count{0};
    std::atomic<int> inOrder{0};
    std::atomic<bool> stopping{false};
  };

  // Writes the pass down, opens it and returns its generation.
  std::uint32_t publish(const Pass& pass) {
    std::uint32_t g = generation_.load(std::memory_order_relaxed) + 1;
    if (g == 0) g = 2;  // 0 is no pass; the records still take turns
    PassRecord& record = passes_[g & 1];
    // A worker that reads a field written here reads `written` as 0 after it, not as the
    // generation it read before.
    record.written.store(0, std::memory_order_relaxed);
    record.body.store(pass.body, std::memory_order_release);
    record.context.store(pass.context, std::memory_order_release);
    record.count.store(pass.count, std::memory_order_release);
    record.inOrder.store(pass.inOrder, std::memory_order_release);
    record.stopping.store(pass.stopping, std::memory_order_release);
    record.written.store(g, std::memory_order_release);
    next_.store(std::uint64_t{g} << 32, std::memory_order_release);
    generation_.store(g);
    if (sleepers_.load() > 0) generation_.notify_all();
    return g;
  }

  // The pass of generation g, unless its record is being rewritten for a later one.
  bool read(std::uint32_t g, Pass* pass) const {
    const PassRecord& record = passes_[g & 1];
    if (record.written.load(std::memory_order_acquire) != g) return false;
    *pass = {record.body.load(std::memory_order_acquire), record.context.load(std::memory_order_acquire),
             record.count.load(std::memory_order_acquire), record.inOrder.load(std::memory_order_acquire),
             record.stopping.load(std::memory_order_acquire)};
    return record.written.load(std::memory_order_relaxed) == g;
  }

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

  void work(int slot) {
    insidePass = true;
    std::uint32_t seen = 0;
    for (;;) {
      seen = awaitPass(seen);
      Pass pass;
      if (!read(seen, &pass)) continue;  // over already
      if (pass.stopping) return;
      takeIndices(slot, pass, seen);
    }
  }

  // A generation other than `seen`.
  std::uint32_t awaitPass(std::uint32_t seen) {
    auto start = Clock::now();
    for (int spins = 0;; ++spins) {
      const std::uint32_t g = generation_.load(std::memory_order_acquire);
      if (g != seen) return g;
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
  // their backs, so that an owner a little late still finds most of its run. What is done
  // is counted off as soon as a range runs dry: the pass ends with its last index, not with
  // the last look through the others' ranges.
  void takeIndices(int slot, const Pass& pass, std::uint32_t g) {
    const int inRuns = pass.count - pass.inOrder;
    auto runOf = [&](int s) {
      return Range{g, pass.inOrder + first(s, inRuns), pass.inOrder + first(s + 1, inRuns)};
    };
    auto drain = [&](std::atomic<std::uint64_t>& range, bool fromFront, Range fresh) {
      int done = 0;
      for (int i; (i = take(range, g, fromFront, fresh)) >= 0; ++done) pass.body(pass.context, i);
      if (done) remaining_.fetch_sub(done, std::memory_order_release);
    };
    if (pass.inOrder > 0) drainInOrder(pass, g);
    drain(shares_[static_cast<std::size_t>(slot)].left, true, runOf(slot));
    for (int k = 1; k < threads_; ++k) {
      const int other = (slot + k) % threads_;
      drain(shares_[static_cast<std::size_t>(other)].left, false, runOf(other));
    }
  }

  // The indices in order, from a count all threads add to, which carries its generation.
  // A thread late for pass g may draw an index of a later pass: that pass cannot end before
  // the index has run, so its record is still there to run it by.
  void drainInOrder(const Pass& pass, std::uint32_t g) {
    int done = 0;
    for (;;) {
      const std::uint64_t drawn = next_.fetch_add(1, std::memory_order_acquire);
      const auto drawnPass = static_cast<std::uint32_t>(drawn >> 32);
      const auto index = static_cast<int>(static_cast<std::uint32_t>(drawn));
      if (drawnPass == g) {
        if (index >= pass.inOrder) break;
        pass.body(pass.context, index);
        ++done;
        continue;
      }
      Pass later;
      if (read(drawnPass, &later) && index < later.inOrder) {
        later.body(later.context, index);
        remaining_.fetch_sub(1, std::memory_order_release);
      }
      break;
    }
    if (done) remaining_.fetch_sub(done, std::memory_order_release);
  }

  // A thread's run of a pass, the indices of it not taken yet.
  struct alignas(64) Share {
    std::atomic<std::uint64_t> left{0};
  };

  const int threads_;
  std::unique_ptr<Share[]> shares_;
  std::vector<std::thread> workers_;
  std::mutex caller_;
  PassRecord passes_[2];
  // The caller's: when its last pass ended, and the pauses before the last passes.
  Clock::time_point lastPassEnd_ = Clock::now();
  Clock::duration pauses_[kPausesKept] = {};
  int nextPause_ = 0;
  alignas(64) std::atomic<Clock::rep> spinTime_{Clock::duration(kLeastSpin).count()};
  alignas(64) std::atomic<std::uint32_t> generation_{0};
  alignas(64) std::atomic<int> remaining_{0};
  alignas(64) std::atomic<std::uint64_t> next_{0};  // generation and next index in order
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
  if (count <= kMostIndices) return pool()->run(count, body, context, inOrder);
  // A pass counts its indices in 16 bits: a longer one goes as several.
  struct Part {
    void (*body)(void*, int);
    void* context;
    int offset;
  };
  for (int offset = 0; offset < count; offset += kMostIndices) {
    Part part{body, context, offset};
    pool()->run(
        std::min(kMostIndices, count - offset),
        [](void* p, int i) {
          const Part& part = *static_cast<Part*>(p);
          part.body(part.context, part.offset + i);
        },
        &part, inOrder - offset);
  }
}

}  // namespace core
