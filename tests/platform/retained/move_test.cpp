// Move: callbacks, rotation and velocity over a subtree, in the documented order.
#include <numbers>
#include <string>
#include <vector>

#include "tests/platform/retained/retained_test.h"

namespace retainedtest {
namespace {

// Checks how Move walks a frame subtree: what a callback sees, in which order frames and callbacks
// run, and what happens when a callback deletes a frame during the walk. Callbacks get only a void
// pointer, so the tests pass a Log or Tag through it; both live on the test's stack and must
// outlast the Move calls. The callbacks append to the shared log, which the test compares once
// Move has returned.
struct Log {
  std::vector<std::string> calls;
  IDirect3DRMFrame3* reference = nullptr;
  std::vector<D3DVECTOR> seenPositions;
};

struct Tag {
  Log* log;
  const char* name;
  // Both pointers stay null in tags used with record; deleteVictim needs the parent because the
  // deletion goes through DeleteChild.
  IDirect3DRMFrame3* victimParent = nullptr;
  IDirect3DRMFrame3* victim = nullptr;
};

void record(IDirect3DRMFrame3*, void* argument, D3DVALUE) {
  auto* tag = static_cast<Tag*>(argument);
  tag->log->calls.push_back(tag->name);
}

void recordPosition(IDirect3DRMFrame3* frame, void* argument, D3DVALUE) {
  auto* log = static_cast<Log*>(argument);
  D3DVECTOR p;
  frame->GetPosition(log->reference, &p);
  log->seenPositions.push_back(p);
}

void deleteVictim(IDirect3DRMFrame3*, void* argument, D3DVALUE) {
  auto* tag = static_cast<Tag*>(argument);
  tag->log->calls.push_back(tag->name);
  if (tag->victim) {
    tag->victimParent->DeleteChild(tag->victim);
    // Cleared so that a further call only logs and does not delete the same frame twice.
    tag->victim = nullptr;
  }
}

using MoveTest = RetainedTest;

// Velocity 2 over a step of 0.5 moves the frame by 1, so the two callbacks see x = 0 and x = 1,
// while the frame ends at 2.
TEST_F(MoveTest, CallbackSeesThePositionBeforeTheFrameMoves) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* f = frame(scene);
  Log log;
  log.reference = scene;
  ASSERT_EQ(f->SetVelocity(scene, 2, 0, 0, FALSE), D3DRM_OK);
  ASSERT_EQ(f->AddMoveCallback(recordPosition, &log, D3DRMCALLBACK_PREORDER), D3DRM_OK);
  ASSERT_EQ(scene->Move(0.5f), D3DRM_OK);
  ASSERT_EQ(scene->Move(0.5f), D3DRM_OK);
  ASSERT_EQ(log.seenPositions.size(), 2u);
  EXPECT_TRUE(near3(log.seenPositions[0], 0, 0, 0));
  EXPECT_TRUE(near3(log.seenPositions[1], 1, 0, 0));
  D3DVECTOR p;
  f->GetPosition(scene, &p);
  EXPECT_TRUE(near3(p, 2, 0, 0));
  f->Release();
  scene->Release();
}

// A quarter turn about y takes +z to +x, so a step of 1 from x = 3 ends at 4. Moving before
// turning would have left x at 3.
TEST_F(MoveTest, RotationTurnsAboutTheFrameOriginAndVelocityCanTurnWithIt) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* f = frame(scene);
  f->SetPosition(scene, 3, 0, 0);
  const float quarter = std::numbers::pi_v<float> / 2;
  ASSERT_EQ(f->SetRotation(scene, 0, 1, 0, quarter), D3DRM_OK);
  ASSERT_EQ(f->SetVelocity(f, 0, 0, 1, TRUE), D3DRM_OK);  // forward, whichever way it faces
  scene->Move(1);
  D3DVECTOR dir, up, p;
  f->GetOrientation(scene, &dir, &up);
  EXPECT_TRUE(near3(dir, 1, 0, 0));
  f->GetPosition(scene, &p);
  EXPECT_TRUE(near3(p, 4, 0, 0));  // turned first, then stepped along the new +z
  // A zero axis gives no direction to turn about, so it is refused whatever the angle.
  EXPECT_EQ(f->SetRotation(scene, 0, 0, 0, 1), D3DRMERR_BADVALUE);
  f->Release();
  scene->Release();
}

TEST_F(MoveTest, ParentsBeforeChildrenAndCallbacksInRegistrationOrder) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* a = frame(scene);
  IDirect3DRMFrame3* a1 = frame(a);
  IDirect3DRMFrame3* b = frame(scene);
  Log log;
  Tag tags[] = {{&log, "scene"}, {&log, "a first"}, {&log, "a second"}, {&log, "a1"}, {&log, "b"}, {&log, "a post"}};
  // Registered out of walk order: children come before their parents, and the post-order callback
  // of a before its two others. The expected log can thus only come from the walk and the flags.
  a1->AddMoveCallback(record, &tags[3], 0);
  b->AddMoveCallback(record, &tags[4], 0);
  a->AddMoveCallback(record, &tags[5], D3DRMCALLBACK_POSTORDER);
  a->AddMoveCallback(record, &tags[1], 0);
  a->AddMoveCallback(record, &tags[2], 0);
  scene->AddMoveCallback(record, &tags[0], 0);
  scene->Move(1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"scene", "a first", "a second", "a1", "a post", "b"}));

  log.calls.clear();
  EXPECT_EQ(a->DeleteMoveCallback(record, &tags[1]), D3DRM_OK);
  // Removal matches function and argument together: record is still registered on a with two other
  // tags, yet the second removal finds nothing.
  EXPECT_EQ(a->DeleteMoveCallback(record, &tags[1]), D3DRMERR_NOTFOUND);
  EXPECT_EQ(a->AddMoveCallback(nullptr, nullptr, 0), D3DRMERR_BADVALUE);
  a->Move(1);  // only a's own subtree
  EXPECT_EQ(log.calls, (std::vector<std::string>{"a second", "a1", "a post"}));
  for (auto* f : {b, a1, a, scene}) f->Release();
}

TEST_F(MoveTest, CallbackDeletingASiblingDoesNotBreakTheWalk) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* first = frame(scene);
  IDirect3DRMFrame3* second = frame(scene);
  IDirect3DRMFrame3* third = frame(scene);
  Log log;
  Tag killer{&log, "first", scene, second};
  Tag secondTag{&log, "second"}, thirdTag{&log, "third"};
  // The victim is the next sibling in the walk, so a walk holding a bare pointer to it would step
  // onto a destroyed frame.
  first->AddMoveCallback(deleteVictim, &killer, 0);
  second->AddMoveCallback(record, &secondTag, 0);
  third->AddMoveCallback(record, &thirdTag, 0);
  second->Release();  // only the scene holds it now: deleting it destroys it
  first->Release();
  third->Release();
  ASSERT_EQ(scene->Move(1), D3DRM_OK);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"first", "third"}));
  // The scene, first and third are left. The last two are held only by the scene now, so its
  // release below frees the whole tree.
  EXPECT_EQ(platform::testing::liveObjects("IDirect3DRMFrame3"), 3);
  scene->Release();
}

}  // namespace
}  // namespace retainedtest
