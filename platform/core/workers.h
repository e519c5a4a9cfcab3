// Work spread over the machine's cores by a pool of threads that lives as long as the
// program.
//
//   core::parallelFor(count, [&](int i) { ... });   // every i in [0, count) once, on any
//                                                   // thread of the pool, the caller's included
//
// Index i of a count is first offered to the same thread at every call with that count,
// neighbouring indices together: passes that cut the same memory into the same pieces (a
// frame's tiles) find each piece in the cache of the core that worked on it last. A thread
// done with its own indices takes the others'.
//
//   core::parallelFor(count, body, n);  // the first n indices first, lowest first, each to
//                                       // whichever thread is free, then the rest in runs
//
// hands out a pass whose heavy pieces are listed first, heaviest first: none starts late.
//
// The pool has as many threads as the machine offers, the caller's included;
// LUMIVEX_THREADS=n asks for n (1: no worker threads, everything on the caller). One caller
// at a time.
#pragma once

#include <type_traits>

namespace core {

int workerThreads();
// For tests and benchmarks: a pool of n threads from now on (n < 1: the machine's count).
void setWorkerThreads(int n);

void forEachIndex(int count, void (*body)(void* context, int index), void* context, int inOrder = 0);

template <class Body>
void parallelFor(int count, Body&& body, int inOrder = 0) {
  using B = std::remove_reference_t<Body>;
  forEachIndex(count, [](void* b, int i) { (*static_cast<B*>(b))(i); }, &body, inOrder);
}

}  // namespace core
