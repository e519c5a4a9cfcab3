// Shared set-up for the retained-mode tests: a retained-mode object per test, and a check
// that every object a test made is gone when it ends.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3drm.h"
#include "platform/testing.h"

namespace retainedtest {

// Gives each test a fresh IDirect3DRM3 and fails it if the live-object total at the end differs
// from the one taken before creation. Tests must release the frames they get from frame(), and a
// subclass that keeps objects in members must release them before calling this TearDown.
class RetainedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::testing::resetInstruments();
    liveBefore_ = platform::testing::liveObjectsTotal();
    IDirect3DRM* first = nullptr;
    ASSERT_EQ(Direct3DRMCreate(&first), D3DRM_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirect3DRM3, reinterpret_cast<void**>(&rm)), S_OK);
    first->Release();
  }
  void TearDown() override {
    // Still null when a fatal assertion left SetUp early, since TearDown runs even then.
    if (rm) rm->Release();
    platform::testing::resetInstruments();
    EXPECT_EQ(platform::testing::liveObjectsTotal(), liveBefore_) << platform::testing::liveObjectsReport();
  }

  IDirect3DRMFrame3* frame(IDirect3DRMFrame3* parent = nullptr) {
    IDirect3DRMFrame3* f = nullptr;
    EXPECT_EQ(rm->CreateFrame(parent, &f), D3DRM_OK);
    return f;
  }

  IDirect3DRM3* rm = nullptr;

 private:
  int liveBefore_ = 0;
};

// Each component is compared on its own; a NaN fails, as its comparison is false.
inline ::testing::AssertionResult near3(const D3DVECTOR& v, float x, float y, float z, float eps = 1e-4f) {
  if (std::fabs(v.x - x) <= eps && std::fabs(v.y - y) <= eps && std::fabs(v.z - z) <= eps)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") != (" << x << ", " << y
                                       << ", " << z << ")";
}

}  // namespace retainedtest
