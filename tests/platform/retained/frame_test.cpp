// Frames: placement relative to other frames, LookAt, combined transforms, the hierarchy.
#include <numbers>

#include "tests/platform/retained/retained_test.h"

namespace retainedtest {
namespace {

// Checks how frames place themselves, by setting a position, orientation or transform through one
// call and reading it back through another, relative to a chosen frame. The fixture supplies a
// root frame, scene, and the tests hang their own frames under it, releasing each reference they
// obtain. Expected values are worked out by hand and compared through near3 where rounding can
// enter, while refused calls are checked by their error code and, in one test, by an unchanged
// matrix. Quarter turns are used in several tests because they carry one axis exactly onto
// another.
constexpr float kQuarter = std::numbers::pi_v<float> / 2;

class FrameTest : public RetainedTest {
 protected:
  void SetUp() override {
    RetainedTest::SetUp();
    scene = frame();
  }
  // The root goes before the base fixture is torn down; tests release their own child frames
  // before this runs.
  void TearDown() override {
    scene->Release();
    RetainedTest::TearDown();
  }
  IDirect3DRMFrame3* scene = nullptr;
};

// One camera position with the unit direction and up vector expected after it looks at the scene's
// origin.
struct LookAtCase {
  const char* name;
  D3DVECTOR from;
  D3DVECTOR dir;
  D3DVECTOR up;
};

// The up vector is +y with its part along the view direction removed, then normalised. From (0,
// 50, -50) the direction is (0, -0.707, 0.707); +y less that part is (0, 0.5, 0.5), which
// normalises to (0, 0.707, 0.707). Looking straight down leaves nothing of +y, hence the separate
// fallback case.
TEST_F(FrameTest, LookAtTurnsZTowardsTargetWithoutRoll) {
  const LookAtCase cases[] = {
      {"camera start", {0, 0, -50}, {0, 0, 1}, {0, 1, 0}},
      {"from the right", {50, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
      {"from above and behind", {0, 50, -50}, {0, -0.70711f, 0.70711f}, {0, 0.70711f, 0.70711f}},
      {"straight down: up falls back to +z", {0, 50, 0}, {0, -1, 0}, {0, 0, 1}},
  };
  for (const LookAtCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DRMFrame3* camera = frame(scene);
    ASSERT_EQ(camera->SetPosition(scene, c.from.x, c.from.y, c.from.z), D3DRM_OK);
    ASSERT_EQ(camera->LookAt(scene, nullptr, D3DRMCONSTRAIN_Z), D3DRM_OK);
    D3DVECTOR dir, up;
    ASSERT_EQ(camera->GetOrientation(scene, &dir, &up), D3DRM_OK);
    EXPECT_TRUE(near3(dir, c.dir.x, c.dir.y, c.dir.z));
    EXPECT_TRUE(near3(up, c.up.x, c.up.y, c.up.z));
    // Releasing the test's reference alone would leave the camera in the scene, so it is detached
    // first and the next case starts with a new frame.
    scene->DeleteChild(camera);
    camera->Release();
  }
}

TEST_F(FrameTest, LookAtRefusesUnknownConstraintAndIgnoresTargetAtOwnOrigin) {
  IDirect3DRMFrame3* f = frame(scene);
  EXPECT_EQ(f->LookAt(scene, nullptr, static_cast<D3DRMFRAMECONSTRAINT>(7)), D3DRMERR_BADVALUE);
  // The target must not be null, although the null reference frame in the second argument is
  // accepted.
  EXPECT_EQ(f->LookAt(nullptr, nullptr, D3DRMCONSTRAIN_Z), D3DRMERR_BADVALUE);
  // With no distance between the frames there is no direction to compute, so the call succeeds and
  // the orientation stays at its initial +z.
  ASSERT_EQ(f->LookAt(scene, nullptr, D3DRMCONSTRAIN_Z), D3DRM_OK);  // same origin: nothing to face
  D3DVECTOR dir, up;
  f->GetOrientation(scene, &dir, &up);
  EXPECT_TRUE(near3(dir, 0, 0, 1));
  f->Release();
}

// One way of combining a translation by (0, 0, 1) with an existing placement, and the position
// that results.
struct StepCase {
  const char* name;
  D3DRMCOMBINETYPE combine;
  D3DVECTOR position;
};

// A frame at (5, 0, 0) turned 90° about its own y: its +z now points along the parent's +x.
TEST_F(FrameTest, TranslationBeforeUsesOwnAxesAfterUsesParentAxes) {
  // With the frame's +z turned onto +x, BEFORE gives (5, 0, 0) + (1, 0, 0), while AFTER adds the
  // untouched (0, 0, 1). REPLACE discards the old position as well as the rotation, so the 5
  // disappears.
  const StepCase cases[] = {
      {"before: along the turned z", D3DRMCOMBINE_BEFORE, {6, 0, 0}},
      {"after: along the parent's z", D3DRMCOMBINE_AFTER, {5, 0, 1}},
      {"replace: orientation reset", D3DRMCOMBINE_REPLACE, {0, 0, 1}},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DRMFrame3* f = frame(scene);
    f->SetPosition(scene, 5, 0, 0);
    // BEFORE turns the frame about its own origin, so the position (5, 0, 0) set above is kept.
    ASSERT_EQ(f->AddRotation(D3DRMCOMBINE_BEFORE, 0, 1, 0, kQuarter), D3DRM_OK);
    D3DVECTOR dir, up, p;
    f->GetOrientation(scene, &dir, &up);
    EXPECT_TRUE(near3(dir, 1, 0, 0));
    ASSERT_EQ(f->AddTranslation(c.combine, 0, 0, 1), D3DRM_OK);
    f->GetPosition(scene, &p);
    EXPECT_TRUE(near3(p, c.position.x, c.position.y, c.position.z));
    scene->DeleteChild(f);
    f->Release();
  }
}

TEST_F(FrameTest, RotationAfterSwingsThePositionAboutTheParentOrigin) {
  IDirect3DRMFrame3* f = frame(scene);
  f->SetPosition(scene, 5, 0, 0);
  // AFTER applies the turn to the finished placement, position included. The turn that takes +z to
  // +x takes +x to -z, so (5, 0, 0) lands on (0, 0, -5).
  ASSERT_EQ(f->AddRotation(D3DRMCOMBINE_AFTER, 0, 1, 0, kQuarter), D3DRM_OK);
  D3DVECTOR p;
  f->GetPosition(scene, &p);
  EXPECT_TRUE(near3(p, 0, 0, -5));
  // A zero axis defines no rotation and is refused, whatever the angle.
  EXPECT_EQ(f->AddRotation(D3DRMCOMBINE_AFTER, 0, 0, 0, 1), D3DRMERR_BADVALUE);
  EXPECT_EQ(f->AddRotation(static_cast<D3DRMCOMBINETYPE>(3), 0, 1, 0, 1), D3DRMERR_BADVALUE);
  f->Release();
}

// The frame's parent is holder but its values are given relative to ref, and the two are turned
// about different axes. The round trip therefore holds only if setting and getting both convert
// between the two through the scene.
TEST_F(FrameTest, OrientationAndPositionRoundTripThroughATurnedMovedReference) {
  IDirect3DRMFrame3* ref = frame(scene);
  ref->SetPosition(scene, 3, 4, 5);
  ref->AddRotation(D3DRMCOMBINE_BEFORE, 1, 1, 0, 0.7f);
  IDirect3DRMFrame3* holder = frame(scene);
  holder->SetPosition(scene, -2, 1, 0);
  holder->AddRotation(D3DRMCOMBINE_BEFORE, 0, 0, 1, 1.1f);
  IDirect3DRMFrame3* f = frame(holder);

  ASSERT_EQ(f->SetOrientation(ref, 1, 2, 3, 0, 1, 0), D3DRM_OK);
  ASSERT_EQ(f->SetPosition(ref, 1, 2, 3), D3DRM_OK);
  D3DVECTOR dir, up, p;
  ASSERT_EQ(f->GetOrientation(ref, &dir, &up), D3DRM_OK);
  // ẑ = d/|d|; ŷ = the up vector made perpendicular to it.
  const float n = std::sqrt(14.0f);
  EXPECT_TRUE(near3(dir, 1 / n, 2 / n, 3 / n));
  const float k = 2 / 14.0f;  // u·ẑ ẑ = (1, 2, 3)·2/14
  // With k = 1/7 this is (-1, 5, -3)/7, of length about 0.845, so the expected up vector is about
  // (-0.169, 0.845, -0.507).
  D3DVECTOR perp{-k, 1 - 2 * k, -3 * k};
  float pl = std::sqrt(perp.x * perp.x + perp.y * perp.y + perp.z * perp.z);
  EXPECT_TRUE(near3(up, perp.x / pl, perp.y / pl, perp.z / pl));
  ASSERT_EQ(f->GetPosition(ref, &p), D3DRM_OK);
  EXPECT_TRUE(near3(p, 1, 2, 3));
  f->Release();
  holder->Release();
  ref->Release();
}

TEST_F(FrameTest, ParallelOrZeroVectorsAreRefusedAndChangeNothing) {
  IDirect3DRMFrame3* f = frame(scene);
  f->SetPosition(scene, 1, 2, 3);
  // Starting from a turned and moved frame lets a reset to identity show up as a change too.
  f->SetOrientation(scene, 1, 0, 0, 0, 1, 0);
  D3DRMMATRIX4D before, after;
  f->GetTransform(nullptr, before);
  const D3DVECTOR cases[][2] = {
      {{0, 1, 0}, {0, 2, 0}},   // up along the direction
      {{0, 1, 0}, {0, -1, 0}},  // up against it
      {{0, 0, 0}, {0, 1, 0}},   // no direction
      {{0, 0, 1}, {0, 0, 0}},   // no up
  };
  // Entries are compared for exact equality, since a refused call should write nothing. The matrix
  // taken before the loop serves each case, so a change made by one refusal would also show in the
  // later ones.
  for (const auto& c : cases) {
    EXPECT_EQ(f->SetOrientation(scene, c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z), D3DRMERR_BADVALUE);
    f->GetTransform(nullptr, after);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_EQ(before[i][j], after[i][j]);
  }
  f->Release();
}

// root: moved by (10, 0, 0); child: turned 90° about z (+x to +y); grandchild: scaled by 2,
// then moved by (0, 0, 5). The point (1, 0, 0) of the grandchild: (2, 0, 5) in the child,
// (0, 2, 5) in the root, (10, 2, 5) in the world.
TEST_F(FrameTest, WorldMatrixOfAThreeLevelChainIsTheProductOfLocals) {
  scene->AddTranslation(D3DRMCOMBINE_REPLACE, 10, 0, 0);
  IDirect3DRMFrame3* child = frame(scene);
  child->AddRotation(D3DRMCOMBINE_BEFORE, 0, 0, 1, kQuarter);
  IDirect3DRMFrame3* grandchild = frame(child);
  grandchild->AddScale(D3DRMCOMBINE_REPLACE, 2, 2, 2);
  // AFTER keeps the offset out of the scale: the grandchild sits at z = 5 in the child, where
  // BEFORE would have put it at 10.
  grandchild->AddTranslation(D3DRMCOMBINE_AFTER, 0, 0, 5);

  D3DVECTOR local{1, 0, 0}, world, back;
  ASSERT_EQ(grandchild->Transform(&world, &local), D3DRM_OK);
  EXPECT_TRUE(near3(world, 10, 2, 5));
  ASSERT_EQ(grandchild->InverseTransform(&back, &world), D3DRM_OK);
  EXPECT_TRUE(near3(back, 1, 0, 0));

  D3DRMMATRIX4D m;
  ASSERT_EQ(grandchild->GetTransform(nullptr, m), D3DRM_OK);
  // Points are row vectors, so row 0 is the image of the x axis and row 3 the image of the origin.
  EXPECT_TRUE(near3({m[0][0], m[0][1], m[0][2]}, 0, 2, 0));  // x axis: scaled, turned onto y
  EXPECT_TRUE(near3({m[3][0], m[3][1], m[3][2]}, 10, 0, 5));
  // Relative to child the chain stops one level up, leaving just the grandchild's own offset
  // without the turn or the root's 10.
  ASSERT_EQ(grandchild->GetTransform(child, m), D3DRM_OK);
  EXPECT_TRUE(near3({m[3][0], m[3][1], m[3][2]}, 0, 0, 5));
  // A scale with a zero factor would flatten the frame and leave its matrix without an inverse.
  EXPECT_EQ(grandchild->AddScale(D3DRMCOMBINE_BEFORE, 0, 1, 1), D3DRMERR_BADVALUE);
  grandchild->Release();
  child->Release();
}

TEST_F(FrameTest, AddChildMovesTheFrameAndKeepsItsLocalMatrix) {
  IDirect3DRMFrame3* a = frame(scene);
  a->SetPosition(scene, 10, 0, 0);
  IDirect3DRMFrame3* b = frame(scene);
  b->SetPosition(scene, 0, 1, 0);
  // The local offset (0, 1, 0) is kept and now counts from a, so the world position changes from
  // (0, 1, 0) to (10, 1, 0).
  ASSERT_EQ(a->AddChild(b), D3DRM_OK);
  D3DVECTOR p;
  b->GetPosition(nullptr, &p);
  EXPECT_TRUE(near3(p, 10, 1, 0));
  IDirect3DRMFrame3* parent = nullptr;
  b->GetParent(&parent);
  EXPECT_EQ(parent, a);
  // GetParent hands out a reference of its own, which has to be released separately from a.
  parent->Release();
  IDirect3DRMFrameArray* children = nullptr;
  scene->GetChildren(&children);
  // Only a remains directly under the scene, which shows that AddChild took b away from its former
  // parent.
  EXPECT_EQ(children->GetSize(), 1u);
  children->Release();

  EXPECT_EQ(b->AddChild(scene), D3DRMERR_BADVALUE);  // would make a cycle
  EXPECT_EQ(b->AddChild(b), D3DRMERR_BADVALUE);
  EXPECT_EQ(scene->DeleteChild(b), D3DRMERR_NOTFOUND);  // a grandchild, not a child
  b->Release();
  a->Release();
}

TEST_F(FrameTest, SceneBackgroundAndMaterialMode) {
  EXPECT_EQ(scene->GetSceneBackground(), 0u);
  scene->SetSceneBackground(0x00201820);
  EXPECT_EQ(scene->GetSceneBackground(), 0x00201820u);
  EXPECT_EQ(scene->GetMaterialMode(), D3DRMMATERIAL_FROMMESH);
  EXPECT_EQ(scene->SetMaterialMode(D3DRMMATERIAL_FROMFRAME), D3DRM_OK);
  EXPECT_EQ(scene->GetMaterialMode(), D3DRMMATERIAL_FROMFRAME);
  EXPECT_EQ(scene->SetMaterialMode(static_cast<D3DRMMATERIALMODE>(9)), D3DRMERR_BADVALUE);
}

// QueryInterface adds a reference for each pointer it returns, so both are released here. Going to
// the older interface and back has to yield the very pointer the test began with.
TEST_F(FrameTest, OlderInterfaceIsTheSameObject) {
  IDirect3DRMFrame* older = nullptr;
  ASSERT_EQ(scene->QueryInterface(IID_IDirect3DRMFrame, reinterpret_cast<void**>(&older)), S_OK);
  IDirect3DRMFrame3* again = nullptr;
  ASSERT_EQ(older->QueryInterface(IID_IDirect3DRMFrame3, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, scene);
  again->Release();
  older->Release();
  // Starts out non-null so that the last check proves the failed query itself wrote null.
  void* nothing = &nothing;
  EXPECT_EQ(scene->QueryInterface(IID_IDirect3DRMMesh, &nothing), E_NOINTERFACE);
  EXPECT_EQ(nothing, nullptr);
}

}  // namespace
}  // namespace retainedtest
