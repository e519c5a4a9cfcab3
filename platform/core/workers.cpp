// The worker pool: a oneTBB arena of the chosen size, and parallel_for over the indices,
// which keeps neighbouring indices on one thread.
//
// oneTBB passes work to its threads and back inside its library, which ThreadSanitizer does
// not see, and parallel_for's splitting copies and the count it keeps on the caller's stack
// cannot be annotated. Under the sanitizer the pool hands one task per thread to a kept task
// group instead, the tasks taking indices from one counter, each hand-over told to the
// sanitizer: our code runs on the same threads in the same way, and its races show.
#include "platform/core/workers.h"

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <oneapi/tbb/task_group.h>

#include <atomic>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#else
#include <oneapi/tbb/parallel_for.h>
#endif

namespace core {

namespace {

constexpr int kMostThreads = 256;

int machineThreads() { return tbb::info::default_concurrency(); }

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

#if defined(__SANITIZE_THREAD__)
void handOver(const void* token) { __tsan_release(const_cast<void*>(token)); }
void takeOver(const void* token) { __tsan_acquire(const_cast<void*>(token)); }

struct Job {
  void (*body)(void*, int);
  void* context;
  int count;
  std::atomic<int> next{0};
};

// One thread's part of a job. oneTBB copies it into its task on one thread and runs it on
// another: each copy is handed over once made and taken over before it is read.
class TakeIndices {
 public:
  explicit TakeIndices(Job* job) : job_(job) { handOver(this); }
  TakeIndices(const TakeIndices& other) : job_(jobOf(other)) { handOver(this); }
  TakeIndices& operator=(const TakeIndices&) = delete;

  void operator()() const {
    takeOver(this);
    takeOver(job_);
    for (int i; (i = job_->next.fetch_add(1, std::memory_order_relaxed)) < job_->count;) job_->body(job_->context, i);
    handOver(job_);
  }

 private:
  static Job* jobOf(const TakeIndices& t) {
    takeOver(&t);
    return t.job_;
  }
  Job* job_;
};
#endif

struct Pool {
  int threads = 1;
  std::unique_ptr<tbb::global_control> limit;  // lets the arena have more threads than cores
  std::unique_ptr<tbb::task_arena> arena;
#if defined(__SANITIZE_THREAD__)
  std::unique_ptr<tbb::task_group> tasks;  // kept, so nothing of it lives on a caller's stack
#endif

  void resize(int n) {
#if defined(__SANITIZE_THREAD__)
    tasks.reset();
#endif
    arena.reset();
    limit.reset();
    threads = n;
    if (n <= 1) return;
    limit = std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, n);
    arena = std::make_unique<tbb::task_arena>(n);
#if defined(__SANITIZE_THREAD__)
    tasks = std::make_unique<tbb::task_group>();
#endif
  }
};

Pool& pool() {
  static Pool p = [] {
    Pool made;
    made.resize(threadsFromEnvironment());
    return made;
  }();
  return p;
}

}  // namespace

int workerThreads() { return pool().threads; }

void setWorkerThreads(int n) { pool().resize(n < 1 ? machineThreads() : std::min(n, kMostThreads)); }

void forEachIndex(int count, void (*body)(void*, int), void* context) {
  Pool& p = pool();
  if (!p.arena || count <= 1) {
    for (int i = 0; i < count; ++i) body(context, i);
    return;
  }
#if defined(__SANITIZE_THREAD__)
  Job job{body, context, count};
  handOver(&job);
  const TakeIndices take(&job);
  p.arena->execute([&] {
    for (int t = 1; t < std::min(p.threads, count); ++t) p.tasks->run(take);
    take();
    p.tasks->wait();
  });
  takeOver(&job);
#else
  p.arena->execute([&] {
    tbb::parallel_for(tbb::blocked_range<int>(0, count, 1), [&](const tbb::blocked_range<int>& range) {
      for (int i = range.begin(); i != range.end(); ++i) body(context, i);
    });
  });
#endif
}

}  // namespace core
