// Makes a chosen nothrow array allocation of this test program fail, the way the geometry
// code asks for its vertex blocks.
#pragma once

namespace allocation_fault {

// The nth nothrow array allocation from now on (1 = the next) yields null.
void failNth(int nth);
void clear();
// Nothrow array allocations made since the last clear.
int count();

}  // namespace allocation_fault
