/*
 * Checks the millisecond clock from chosen starting values, and thread priorities that are
 * remembered and reported back while the system's own priority stays as it was. The remembered
 * priority outlives a call, so the fixture resets it after each test.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/testing/kernel.h"
#include "platform/winbase.h"

namespace {

TEST(Timer, DifferencesHoldAcrossTheWrap) {
  // The clock starts 21 ticks before zero, so a 50 ms sleep ends near 29. Unsigned subtraction
  // still gives about 50.
  platform::testing::startClockAt(0xFFFFFFFFu - 20);
  DWORD before = timeGetTime();
  Sleep(50);
  DWORD after = timeGetTime();
  EXPECT_GE(before, 0xFFFFFFFFu - 20);
  EXPECT_LT(after, 0x80000000u) << "the clock should have wrapped to a small value";
  EXPECT_GE(after - before, 50u);
  EXPECT_LT(after - before, 60000u);
}

TEST(Timer, StartsWhereTold) {
  platform::testing::startClockAt(1000);
  DWORD now = timeGetTime();
  EXPECT_GE(now, 1000u);
  EXPECT_LT(now, 61000u);
}

class ThreadPriority : public testing::Test {
 protected:
  void TearDown() override { platform::testing::resetThreadPriority(); }
};

TEST_F(ThreadPriority, RemembersKnownValuesAndLeavesTheSystemAlone) {
  int osPriority = getpriority(PRIO_PROCESS, 0);
  struct Case {
    int priority;
    BOOL result;
    int remembered;
  } cases[] = {
      {THREAD_PRIORITY_TIME_CRITICAL, TRUE, 15},
      {3, FALSE, 15},
      {THREAD_PRIORITY_IDLE, TRUE, -15},
      {THREAD_MODE_BACKGROUND_BEGIN, TRUE, -15},
      {-3, FALSE, -15},
      {THREAD_PRIORITY_HIGHEST, TRUE, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SetThreadPriority(GetCurrentThread(), c.priority), c.result) << c.priority;
    EXPECT_EQ(platform::testing::rememberedThreadPriority(), c.remembered) << c.priority;
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), osPriority);
}

TEST_F(ThreadPriority, OnlyTheCurrentThreadPseudoHandle) {
  // Minus one is the pseudo handle of the current process, not of a thread.
  HANDLE other = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
  EXPECT_EQ(SetThreadPriority(other, THREAD_PRIORITY_HIGHEST), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(platform::testing::rememberedThreadPriority(), THREAD_PRIORITY_NORMAL);
  EXPECT_NE(CloseHandle(GetCurrentThread()), 0);
  EXPECT_NE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST), 0) << "still valid after CloseHandle";
}

}  // namespace
