/*
 * Tests input in its two halves. HandleInputMessage turns window messages into the key table, the
 * mouse deltas and the reference point in InputState; ApplyCameraInput then uses that state once
 * per frame to move and turn the camera and to switch scenes. The message tests set just the
 * RenderContext flags they need, while the camera tests build a windowed context first, since they
 * work on its frames. Camera tests write InputState directly, so a fault in the message half does
 * not fail them.
 */
#include <gtest/gtest.h>

#include "tests/rm/rm_fixture.h"

namespace rmtest {
namespace {

// Table rows print as their names.
template <typename Case>
  requires requires(const Case& c) { c.name; }
// The constraint keeps this template away from types without a name, which gtest prints its own
// way. The printed names also become the test name suffixes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

using InputTest = RenderCoreTest;

// Packs x into the low word and y into the high word, as mouse messages carry them.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

// The result 1 means the message was consumed. The lParam is 0, so a repeated key-down carries no
// repeat flag and looks like a first press.
void keyDown(HWND window, WPARAM key) { EXPECT_EQ(HandleInputMessage(window, WM_KEYDOWN, key, 0), 1); }
void keyUp(HWND window, WPARAM key) { EXPECT_EQ(HandleInputMessage(window, WM_KEYUP, key, 0), 1); }

// Empties the thread's whole queue without dispatching anything, so the window is not really
// closed and a second call counts only messages posted since.
int closePostedTo(HWND window) {
  int count = 0;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
    if (m.message == WM_CLOSE && m.hwnd == window) ++count;
  return count;
}

// ---- the key table, Pause and Escape ----------------------------------------------------------

struct PauseCase {
  const char* name;
  // Sent in this order; the two figures below hold after the last one.
  std::vector<WPARAM> keyDowns;
  int paused;
  int closes;
};

class PauseAndEscape : public RenderCoreTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseAndEscape, ActAtKeyDown) {
  for (WPARAM key : GetParam().keyDowns) keyDown(window_, key);
  EXPECT_EQ(RenderContext.paused, GetParam().paused);
  EXPECT_EQ(closePostedTo(window_), GetParam().closes);
}

// Pause only ever sets the flag, Escape leaves it as it is and posts one WM_CLOSE per key-down,
// and the other keys tried here clear it. So Pause then Up goes 0, 1, 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, PauseAndEscape,
    ::testing::Values(PauseCase{"PauseStopsRendering", {VK_PAUSE}, 1, 0},
                      PauseCase{"PauseTwiceStaysPaused", {VK_PAUSE, VK_PAUSE}, 1, 0},
                      PauseCase{"EscapeWhilePausedClosesWithoutUnpausing", {VK_PAUSE, VK_ESCAPE}, 1, 1},
                      PauseCase{"EscapeAloneLeavesPausedAlone", {VK_ESCAPE}, 0, 1},
                      PauseCase{"ShiftEndsThePause", {VK_PAUSE, VK_SHIFT}, 0, 0},
                      PauseCase{"ArrowEndsThePause", {VK_PAUSE, VK_UP}, 0, 0},
                      PauseCase{"LetterEndsThePause", {VK_PAUSE, 'X'}, 0, 0},
                      PauseCase{"AutoRepeatedEscapeAsksAgain", {VK_ESCAPE, VK_ESCAPE}, 0, 2}),
    ::testing::PrintToStringParamName());

TEST_F(InputTest, KeysAreHeldFromKeyDownToKeyUp) {
  keyDown(window_, VK_LEFT);
  keyDown(window_, 'Q');
  EXPECT_EQ(InputState.keys[VK_LEFT], 1);
  // The braces turn the character into an int, because compilers warn about a char used as an
  // index.
  EXPECT_EQ(InputState.keys[int{'Q'}], 1);
  keyUp(window_, VK_LEFT);
  EXPECT_EQ(InputState.keys[VK_LEFT], 0);
  EXPECT_EQ(InputState.keys[int{'Q'}], 1);
  // Both keys act at once and are still entered in the table like the others.
  keyDown(window_, VK_PAUSE);
  keyDown(window_, VK_ESCAPE);
  EXPECT_EQ(InputState.keys[VK_PAUSE], 1);
  EXPECT_EQ(InputState.keys[VK_ESCAPE], 1);
}

TEST_F(InputTest, KeyCodesPastTheTableTouchNothingBesidesThePause) {
  RenderContext.paused = 1;
  // The fields must not be 0: each key-up would store a 0, and a stray store over a field already
  // 0 would leave the snapshot comparison equal.
  InputState.mouseDeltaX = 3;
  InputState.mouseDeltaY = 4;
  InputState.lastMouseX = 5;
  InputState.lastMouseY = 6;
  InputStateRecord before = InputState;
  // The table ends at 255, so 256 is the first code without an entry.
  for (WPARAM key : {WPARAM{256}, WPARAM{257}, WPARAM{258}, WPARAM{259}, WPARAM{0x10000}}) {
    keyDown(window_, key);
    keyUp(window_, key);
  }
  EXPECT_EQ(std::memcmp(&before, &InputState, sizeof before), 0);
  // A key without an entry is still a key-down, and so it ends the pause.
  EXPECT_EQ(RenderContext.paused, 0);
}

TEST_F(InputTest, OtherMessagesAreNotConsumed) {
  InputStateRecord before = InputState;
  // The arguments would be valid both as a key and as a position, so a message wrongly taken for
  // either could change the record.
  for (UINT message : {WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_MBUTTONDOWN, WM_LBUTTONDBLCLK, WM_MOUSEWHEEL})
    EXPECT_EQ(HandleInputMessage(window_, message, 'A', at(10, 10)), 0) << message;
  EXPECT_EQ(std::memcmp(&before, &InputState, sizeof before), 0);
}

// ---- mouse samples --------------------------------------------------------------------------

TEST_F(InputTest, FirstSampleOnlyFixesTheReference) {
  EXPECT_EQ(HandleInputMessage(window_, WM_MOUSEMOVE, 0, at(70, 30)), 1);
  // There is no earlier position to measure from, so the distance from (0, 0) must not count as
  // motion.
  EXPECT_EQ(InputState.mouseDeltaX, 0);
  EXPECT_EQ(InputState.mouseDeltaY, 0);
  EXPECT_EQ(InputState.lastMouseX, 70);
  EXPECT_EQ(InputState.lastMouseY, 30);
}

TEST_F(InputTest, WindowedReferenceFollowsTheCursorAndEveryButtonMessageSamples) {
  RenderContext.fullScreen = 0;
  HandleInputMessage(window_, WM_MOUSEMOVE, 0, at(70, 30));
  HandleInputMessage(window_, WM_LBUTTONDOWN, MK_LBUTTON, at(75, 28));
  HandleInputMessage(window_, WM_LBUTTONUP, 0, at(80, 29));
  HandleInputMessage(window_, WM_RBUTTONDOWN, MK_RBUTTON, at(78, 35));
  HandleInputMessage(window_, WM_RBUTTONUP, 0, at(78, 35));
  // The steps are (5, -2), (5, 1), (-2, 6) and (0, 0), each from the sample before, and add up to
  // (8, 5).
  EXPECT_EQ(InputState.mouseDeltaX, 8);
  EXPECT_EQ(InputState.mouseDeltaY, 5);
  EXPECT_EQ(InputState.lastMouseX, 78);
  EXPECT_EQ(InputState.lastMouseY, 35);
}

TEST_F(InputTest, FullScreenMeasuresFromTheFirstSampleAndPutsTheCursorBack) {
  RenderContext.fullScreen = 1;
  HandleInputMessage(window_, WM_MOUSEMOVE, 0, at(100, 100));
  HandleInputMessage(window_, WM_MOUSEMOVE, 0, at(110, 95));
  EXPECT_EQ(InputState.mouseDeltaX, 10);
  EXPECT_EQ(InputState.mouseDeltaY, -5);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 100);
  EXPECT_EQ(cursor.y, 100);
  // Measured from the fixed (100, 100) this adds (-10, 0) and brings x back to 0. A reference that
  // followed the cursor to (110, 95) would add -20 instead.
  HandleInputMessage(window_, WM_MOUSEMOVE, 0, at(90, 100));
  EXPECT_EQ(InputState.mouseDeltaX, 0);
  EXPECT_EQ(InputState.lastMouseX, 100);
  EXPECT_EQ(InputState.lastMouseY, 100);
}

// Through the window system: the move that SetCursorPos posts at the reference point comes
// back as a sample and must add nothing.
TEST_F(InputTest, FullScreenCursorWarpAddsNoMotion) {
  ShowWindow(window_, SW_SHOW);
  SetFocus(window_);
  RenderContext.fullScreen = 1;
  // Moves waiting together coalesce, so each is taken before the next.
  for (POINT move : {POINT{40, 40}, POINT{52, 31}}) {
    pt::postMouseMove(window_, move.x, move.y);
    MSG m;
    // The limit ends the loop even if each warp were to post another move.
    for (int guard = 0; guard < 100 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
      DispatchMessageA(&m);
      // WM_PAINT keeps coming back while the window has an invalid region, so it would use up the
      // guard.
      if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
    }
  }
  // The second move lies (12, -9) from the reference at (40, 40). Had the reference followed the
  // cursor, the warp back would have added (-12, 9) and cancelled it.
  EXPECT_EQ(InputState.mouseDeltaX, 12);
  EXPECT_EQ(InputState.mouseDeltaY, -9);
  EXPECT_EQ(InputState.lastMouseX, 40);
  EXPECT_EQ(InputState.lastMouseY, 40);
}

// ---- camera control -------------------------------------------------------------------------

class CameraTest : public RenderCoreTest {
 protected:
  void SetUp() override {
    RenderCoreTest::SetUp();
    // The camera frame exists only after the set-up, which places it at (0, 0, -50) looking along
    // +z.
    ASSERT_EQ(setUpWindowed(), 1);
  }
  // Adds to the keys already held; a test that needs one released must clear it itself.
  void hold(std::initializer_list<int> keys) {
    for (int key : keys) InputState.keys[key] = 1;
  }
};

struct MotionCase {
  const char* name;
  std::vector<int> keys;
  D3DVECTOR step;  // scene units from (0, 0, -50), the camera looking along +z
};

class KeyboardMotion : public CameraTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(KeyboardMotion, MovesOneFrameStep) {
  for (int key : GetParam().keys) InputState.keys[key] = 1;
  ApplyCameraInput();
  D3DVECTOR p = cameraPosition();
  // The start has x and y at 0, so the step can be compared directly; only z needs the offset of
  // -50.
  EXPECT_NEAR(p.x, GetParam().step.x, 1e-4);
  EXPECT_NEAR(p.y, GetParam().step.y, 1e-4);
  EXPECT_NEAR(p.z, -50.0f + GetParam().step.z, 1e-4);
}

// Opposite keys do not cancel: Down, A and Left win over Up, Q and Right. Shift doubles the
// vertical and sideways steps but not the forward one, so Shift with Down, A and Left gives (-2,
// -2, -1).
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardMotion,
    ::testing::Values(MotionCase{"Nothing", {}, {0, 0, 0}}, MotionCase{"Up", {VK_UP}, {0, 0, 1}},
                      MotionCase{"Down", {VK_DOWN}, {0, 0, -1}},
                      MotionCase{"UpAndDownGoBackward", {VK_UP, VK_DOWN}, {0, 0, -1}},
                      MotionCase{"Q", {'Q'}, {0, 1, 0}}, MotionCase{"A", {'A'}, {0, -1, 0}},
                      MotionCase{"QAndAGoDown", {'Q', 'A'}, {0, -1, 0}},
                      MotionCase{"Right", {VK_RIGHT}, {1, 0, 0}}, MotionCase{"Left", {VK_LEFT}, {-1, 0, 0}},
                      MotionCase{"RightAndLeftGoLeft", {VK_RIGHT, VK_LEFT}, {-1, 0, 0}},
                      MotionCase{"ShiftLeavesForwardAlone", {VK_SHIFT, VK_UP}, {0, 0, 1}},
                      MotionCase{"ShiftDoublesUp", {VK_SHIFT, 'Q'}, {0, 2, 0}},
                      MotionCase{"ShiftDoublesSideways", {VK_SHIFT, VK_RIGHT}, {2, 0, 0}},
                      MotionCase{"ShiftWithEverything", {VK_SHIFT, VK_DOWN, 'A', VK_LEFT}, {-2, -2, -1}}),
    ::testing::PrintToStringParamName());

TEST_F(CameraTest, StepsAreTakenInTheCameraAxes) {
  // Looking along +x: forward is +x and the camera's right is -z.
  RenderContext.cameraFrame->SetOrientation(RenderContext.sceneFrame, 1, 0, 0, 0, 1, 0);
  hold({VK_UP});
  ApplyCameraInput();
  D3DVECTOR p = cameraPosition();
  EXPECT_NEAR(p.x, 1.0f, 1e-4);
  EXPECT_NEAR(p.z, -50.0f, 1e-4);
  // With Up released the second step is sideways alone. Right is up x forward = (0, 1, 0) x (1, 0,
  // 0) = (0, 0, -1), so z goes from -50 to -51 and x stays at 1.
  InputState.keys[VK_UP] = 0;
  hold({VK_RIGHT});
  ApplyCameraInput();
  p = cameraPosition();
  EXPECT_NEAR(p.x, 1.0f, 1e-4);
  EXPECT_NEAR(p.z, -51.0f, 1e-4);
}

struct LookCase {
  const char* name;
  int deltaX, deltaY;
  D3DVECTOR direction;  // before normalising; S = 80 for the 160x120 viewport
};

class MouseLook : public CameraTest, public ::testing::WithParamInterface<LookCase> {};

// Motion of delta pixels moves the looked-at point by delta / S in camera space.
TEST_P(MouseLook, TurnsByDeltaOverHalfTheLargerSide) {
  InputState.mouseDeltaX = GetParam().deltaX;
  InputState.mouseDeltaY = GetParam().deltaY;
  ApplyCameraInput();
  // For a delta of 40 the direction (40 / 80, 0, 1) has length 1.118 and becomes about (0.447, 0,
  // 0.894).
  D3DVECTOR expected = GetParam().direction;
  D3DRMVectorNormalize(&expected);
  D3DVECTOR d = cameraDirection();
  EXPECT_NEAR(d.x, expected.x, 1e-4);
  EXPECT_NEAR(d.y, expected.y, 1e-4);
  EXPECT_NEAR(d.z, expected.z, 1e-4);
  // The turn uses up the motion; deltas left standing would turn the camera again in the next
  // frame.
  EXPECT_EQ(InputState.mouseDeltaX, 0);
  EXPECT_EQ(InputState.mouseDeltaY, 0);
}

// Window y grows downwards and scene y upwards, hence the opposite sign: a delta of 20 gives -20 /
// 80 = -0.25.
INSTANTIATE_TEST_SUITE_P(Motion, MouseLook,
                         ::testing::Values(LookCase{"Right", 40, 0, {0.5f, 0, 1}}, LookCase{"Left", -80, 0, {-1, 0, 1}},
                                           LookCase{"DownTurnsDown", 0, 20, {0, -0.25f, 1}},
                                           LookCase{"Both", 8, -8, {0.1f, 0.1f, 1}}),
                         ::testing::PrintToStringParamName());

TEST_F(CameraTest, MouseLookKeepsTheRecordedUpNotTheCameraOne) {
  RenderContext.cameraFrame->SetOrientation(RenderContext.sceneFrame, 0, 0, 1, 1, 1, 0);  // rolled
  // One pixel is enough to make the turn run, and the turn sets the up direction anew from the
  // recorded one, which removes the roll.
  InputState.mouseDeltaX = 1;
  ApplyCameraInput();
  D3DVECTOR d{}, up{};
  RenderContext.cameraFrame->GetOrientation(RenderContext.sceneFrame, &d, &up);
  EXPECT_NEAR(up.x, 0.0f, 1e-3);
  EXPECT_NEAR(up.y, 1.0f, 1e-3);
}

TEST_F(CameraTest, NoMotionMeansNoTurn) {
  RenderContext.cameraFrame->SetOrientation(RenderContext.sceneFrame, 0, 0, 1, 1, 1, 0);
  // Both deltas are 0. A turn run anyway would level the camera, so the roll planted above serves
  // as the detector.
  ApplyCameraInput();
  D3DVECTOR d{}, up{};
  RenderContext.cameraFrame->GetOrientation(RenderContext.sceneFrame, &d, &up);
  EXPECT_NEAR(up.x, up.y, 1e-4);  // still rolled: the turn did not run
}

TEST_F(CameraTest, ResetWinsOverMotionAndLookOfTheSameFrame) {
  RenderContext.cameraFrame->SetPosition(RenderContext.sceneFrame, 7, 8, 9);
  hold({'R', VK_UP, VK_SHIFT, 'Q', VK_LEFT});
  InputState.mouseDeltaX = 30;
  InputState.mouseDeltaY = -12;
  // The keys stay held over the three frames, so a step that slipped in after the reset would show
  // as an offset.
  for (int frame = 0; frame < 3; ++frame) {
    ApplyCameraInput();
    D3DVECTOR p = cameraPosition();
    EXPECT_NEAR(p.x, 0.0f, 1e-4);
    EXPECT_NEAR(p.y, 0.0f, 1e-4);
    EXPECT_NEAR(p.z, -50.0f, 1e-4);
    D3DVECTOR d = cameraDirection();
    // For a unit vector, z near 1 leaves almost nothing for x and y. The planted look of 30 / 80
    // to the side would bring z down to about 0.93.
    EXPECT_NEAR(d.z, 1.0f, 1e-4);
  }
}

// ---- scene keys -------------------------------------------------------------------------------

int childCount(IDirect3DRMFrame3* frame) {
  IDirect3DRMFrameArray* children = nullptr;
  // The -1 can never equal an expected count, so a failed call fails the comparison.
  if (frame->GetChildren(&children) != D3DRM_OK) return -1;
  int count = static_cast<int>(children->GetSize());
  // GetChildren hands over a reference to the array, which the caller has to release.
  children->Release();
  children = nullptr;
  return count;
}

// Meshes made and dropped, run by run: a scene's build makes its meshes (the cube 1, the
// solids 3, the spheres 6) and its destruction drops them, so "-6 +1 -1 +6" reads: scene 2
// destroyed, scene 0 built, destroyed, scene 2 built again.
std::string meshTrace() {
  std::string trace;
  char sign = 0;
  int run = 0;
  // Writes out the finished run, with a space before all but the first. Before the first mesh
  // event the run is 0 and nothing is written.
  auto flush = [&] {
    if (run) trace += (trace.empty() ? "" : " ") + std::string(1, sign) + std::to_string(run);
  };
  for (const std::string& e : pt::journal()) {
    // Other journal entries are skipped and do not break a run: one destroy and three creates read
    // "-1 +3" whatever lies between them.
    char s = e == "Create IDirect3DRMMesh" ? '+' : e == "Destroy IDirect3DRMMesh" ? '-' : 0;
    if (!s) continue;
    if (s != sign) {
      flush();
      sign = s;
      run = 0;
    }
    ++run;
  }
  // The last run has no change of sign after it to write it out.
  flush();
  return trace;
}

struct SwitchCase {
  const char* name;
  int startScene;
  std::vector<int> keys;
  int endScene;
  // Expected mesh trace; empty when the keys cause no switch.
  const char* meshes;
};

class SceneKeys : public CameraTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SceneKeys, SwitchInTheirOrder) {
  const SwitchCase& c = GetParam();
  // The set-up has already built the scene in SceneId, so only a different starting scene needs a
  // rebuild.
  if (SceneId != c.startScene) {
    DestroyScene();
    SceneId = c.startScene;
    ASSERT_EQ(BuildScene(), 1);
  }
  for (int key : c.keys) InputState.keys[key] = 1;
  // Started after the preparation, so the meshes of a rebuilt starting scene stay out of the
  // trace.
  pt::startJournal();
  ApplyCameraInput();
  pt::stopJournal();
  EXPECT_EQ(SceneId, c.endScene);
  EXPECT_EQ(meshTrace(), c.meshes);
  // The camera, the light frame and one scene root: nothing piles up.
  EXPECT_EQ(childCount(RenderContext.sceneFrame), 3);
  EXPECT_NE(DemoRoot, nullptr);
}

// The keys are taken in the order 1, 2, 3, each compared with the scene shown at that moment. With
// 1 and 3 held in scene 2, key 1 switches to scene 0, and key 3 then finds another scene shown and
// builds scene 2 again.
INSTANTIATE_TEST_SUITE_P(Keys, SceneKeys,
                         ::testing::Values(SwitchCase{"KeyOfTheShownSceneDoesNothing", 0, {'1'}, 0, ""},
                                           SwitchCase{"TwoShowsScene1", 0, {'2'}, 1, "-1 +3"},
                                           SwitchCase{"OneShowsScene0", 2, {'1'}, 0, "-6 +1"},
                                           SwitchCase{"TwoAndThreeEndOnScene2", 0, {'2', '3'}, 2, "-1 +3 -3 +6"},
                                           SwitchCase{"OneAndThreeWhileScene2Rebuild2", 2, {'1', '3'}, 2,
                                                      "-6 +1 -1 +6"}),
                         ::testing::PrintToStringParamName());

TEST_F(CameraTest, SceneSwitchLeavesTheCameraWhereItWas) {
  // A place away from the starting (0, 0, -50), so a switch that also reset the camera would be
  // noticed.
  RenderContext.cameraFrame->SetPosition(RenderContext.sceneFrame, 3, 4, -20);
  hold({'3'});
  ApplyCameraInput();
  EXPECT_EQ(SceneId, 2);
  D3DVECTOR p = cameraPosition();
  EXPECT_NEAR(p.x, 3.0f, 1e-4);
  EXPECT_NEAR(p.z, -20.0f, 1e-4);
}

}  // namespace
}  // namespace rmtest
