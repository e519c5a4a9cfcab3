// Counts the allocations the calling thread makes through operator new while counting is on.
// Other threads are not counted: a pool's thread may set itself up the first time it helps.
#pragma once

namespace allocation_count {

void start();
// Stops counting; the number of allocations since start.
int stop();

}  // namespace allocation_count
