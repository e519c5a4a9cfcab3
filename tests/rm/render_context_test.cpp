/*
 * Drives SetUpRenderContext and TearDownRenderContext against a scripted platform and compares
 * three kinds of evidence with expected values: the journal of platform calls, the fields of the
 * global RenderContext, and the records in the failure log. The fixture scripts the desktop,
 * driver, catalogue and window before each test, and tears down whatever a test leaves set up. A
 * test that checks one step starts the journal just before that step, because entries made earlier
 * would enter the comparison. Faults and edits to DeviceCatalogue have to be in place before the
 * set-up call that is meant to meet them. The parameterised suites run the same checks over a
 * table of rows.
 */
#include <gtest/gtest.h>

#include "tests/rm/rm_fixture.h"

namespace rmtest {
namespace {

// Table rows print as their names.
template <typename Case>
  requires requires(const Case& c) { c.name; }
// GoogleTest finds this overload by argument-dependent lookup, since the row types share its
// namespace. PrintToStringParamName uses the printed text as the test name suffix, so each name in
// a table must be unique there and hold only letters, digits and underscores. The constraint
// leaves types without a name member to the default printer.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

using RenderContextTest = RenderCoreTest;

// ---- order of the set-up ------------------------------------------------------------------

TEST_F(RenderContextTest, WindowedSetUpBuildsTheChainInOrderWithoutTouchingTheCursor) {
  pt::startJournal();
  ASSERT_EQ(setUpWindowed(), 1);
  // SetDisplayMode and ShowCursor are in the filter although the expected list has neither: had
  // windowed set-up made such a call, its entry would pass the filter and break the comparison.
  EXPECT_EQ(journalWith({"Create IDirectDraw", "Create IDirectDrawClipper", "Create IDirect3DRMDevice3",
                         "Create IDirect3DRMViewport2", "SetCooperativeLevel", "SetDisplayMode", "ShowCursor"}),
            (std::vector<std::string>{"Create IDirectDraw", "SetCooperativeLevel 0x808",
                                      "Create IDirectDrawSurface(primary)", "Create IDirectDrawSurface(backbuffer)",
                                      "Create IDirectDrawSurface(zbuffer)", "Create IDirectDrawClipper",
                                      "Create IDirect3DRMDevice3", "Create IDirect3DRMViewport2"}));
  // The size comes from the 160x120 window, not from the 640x480 desktop, and the depth from the
  // 32-bit desktop that the fixture scripts.
  EXPECT_EQ(RenderContext.width, kClientWidth);
  EXPECT_EQ(RenderContext.height, kClientHeight);
  EXPECT_EQ(RenderContext.bitDepth, 32);
  EXPECT_EQ(RenderContext.fullScreen, 0);
}

TEST_F(RenderContextTest, FullScreenSetUpHidesTheCursorFirstAndSwitchesToTheChosenMode) {
  pt::startJournal();
  ASSERT_EQ(setUpFullScreen(0), 1);
  // The mode switch has to come after the cooperative level and before the surfaces, which are
  // made for the new mode. No clipper entry is expected, though the filter would let one through.
  EXPECT_EQ(journalWith({"Create IDirectDraw", "Create IDirectDrawClipper", "Create IDirect3DRMDevice3",
                         "Create IDirect3DRMViewport2", "SetCooperativeLevel", "SetDisplayMode", "ShowCursor"}),
            (std::vector<std::string>{"ShowCursor 0", "Create IDirectDraw", "SetCooperativeLevel 0x811",
                                      "SetDisplayMode 640x480x16", "Create IDirectDrawSurface(primary)",
                                      "Create IDirectDrawSurface(backbuffer)", "Create IDirectDrawSurface(zbuffer)",
                                      "Create IDirect3DRMDevice3", "Create IDirect3DRMViewport2"}));
  EXPECT_EQ(RenderContext.clipper, nullptr);
  // Mode 0 is 640x480x16 while the desktop is at 32 bits, so a depth of 16 shows that full screen
  // takes its format from the chosen mode and not from the desktop.
  EXPECT_EQ(RenderContext.width, 640);
  EXPECT_EQ(RenderContext.height, 480);
  EXPECT_EQ(RenderContext.bitDepth, 16);
}

TEST_F(RenderContextTest, AnyNonZeroFlagMeansFullScreen) {
  // The flag 7 must be stored as 1, so that later comparisons with 1 hold. Mode 1 is the 32-bit
  // one, which gives the depth checked below.
  ASSERT_EQ(SetUpRenderContext(window_, 7, 0, 1), 1);
  EXPECT_EQ(RenderContext.fullScreen, 1);
  EXPECT_EQ(RenderContext.bitDepth, 32);
}

TEST_F(RenderContextTest, SuccessfulSetUpRunsAtTimeCriticalPriority) {
  ASSERT_EQ(setUpWindowed(), 1);
  // The fixture resets the remembered priority before each test, so this value can't be left over
  // from an earlier set-up.
  EXPECT_EQ(pt::rememberedThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);
}

TEST_F(RenderContextTest, SetUpPointsAtTheCatalogueIdentifiersAndBuildsTheScene) {
  ASSERT_EQ(setUpWindowed(), 1);
  // These compare addresses, not identifier contents: the context points into DeviceCatalogue
  // instead of keeping copies. The catalogue entries must therefore stay in place while a context
  // uses them. The driver is reached through the driverIndex of the chosen device.
  EXPECT_EQ(RenderContext.deviceGuid, &DeviceCatalogue.devices[0].guid);
  EXPECT_EQ(RenderContext.driverGuid, &DeviceCatalogue.drivers[DeviceCatalogue.devices[0].driverIndex].guid);
  EXPECT_NE(DemoRoot, nullptr);
  EXPECT_EQ(commonSetUpDone, 1);
  EXPECT_EQ(RenderContext.viewport->GetWidth(), static_cast<DWORD>(kClientWidth));
  EXPECT_EQ(RenderContext.viewport->GetHeight(), static_cast<DWORD>(kClientHeight));
  EXPECT_FLOAT_EQ(RenderContext.viewport->GetField(), 1.0f);
  D3DVECTOR p = cameraPosition();
  // The position is read relative to the scene frame, so -50 is the camera's placement within the
  // scene.
  EXPECT_FLOAT_EQ(p.z, -50.0f);
}

// ---- flags after set-up ---------------------------------------------------------------------

TEST_F(RenderContextTest, SetUpStartsActiveWithNothingHeldAndKeepsTheReferenceSample) {
  // Each flag starts at the opposite of its expected value, so a set-up that merely left the flags
  // alone would fail.
  RenderContext.paused = 1;
  RenderContext.minimised = 1;
  RenderContext.active = 0;
  InputState.keys[VK_UP] = 1;
  // 255 is the last slot of the key table, so a clearing loop that stops one short is caught.
  InputState.keys[255] = 1;
  InputState.mouseDeltaX = 12;
  InputState.mouseDeltaY = -7;
  InputState.lastMouseX = 30;
  InputState.lastMouseY = 40;
  ASSERT_EQ(setUpWindowed(), 1);
  EXPECT_EQ(RenderContext.ready, 1);
  EXPECT_EQ(RenderContext.active, 1);
  EXPECT_EQ(RenderContext.paused, 0);
  EXPECT_EQ(RenderContext.minimised, 0);
  for (int key = 0; key < 256; ++key) EXPECT_EQ(InputState.keys[key], 0) << key;
  EXPECT_EQ(InputState.mouseDeltaX, 0);
  EXPECT_EQ(InputState.mouseDeltaY, 0);
  // Unlike the deltas, the last mouse position survives set-up. The next movement is measured from
  // it, so clearing it would turn the first sample into a jump.
  EXPECT_EQ(InputState.lastMouseX, 30);
  EXPECT_EQ(InputState.lastMouseY, 40);
}

TEST_F(RenderContextTest, SecondSetUpWhileReadyIsRefusedAndChangesNothing) {
  ASSERT_EQ(setUpWindowed(), 1);
  // Both marks are values that a successful set-up clears, so they show whether a refused call got
  // as far as resetting state.
  RenderContext.paused = 1;
  InputState.keys[VK_LEFT] = 1;
  RenderContextRecord before = RenderContext;
  pt::startJournal();
  // The second call asks for full screen and another mode, so any part of it carried out would
  // differ from the windowed context saved above.
  EXPECT_EQ(SetUpRenderContext(window_, 1, 0, 1), 0);
  // A byte comparison covers the whole record, including fields added later, without naming them
  // here.
  EXPECT_EQ(std::memcmp(&before, &RenderContext, sizeof before), 0);
  EXPECT_EQ(InputState.keys[VK_LEFT], 1);
  EXPECT_TRUE(pt::journal().empty());
  // Refusing because a context is ready is silent, whereas an index outside the catalogue writes a
  // record.
  EXPECT_TRUE(failureRecords().empty());
}

// ---- teardown ---------------------------------------------------------------------------------

TEST_F(RenderContextTest, TeardownWhenNotReadyMakesNoCallAtAll) {
  // The fixture has made no context yet. Its own TearDown relies on the same rule, as it calls
  // TearDownRenderContext again after tests that have already done so.
  pt::startJournal();
  TearDownRenderContext();
  EXPECT_TRUE(pt::journal().empty());
}

TEST_F(RenderContextTest, TeardownReleasesEverythingAndShowsTheCursorLast) {
  ASSERT_EQ(setUpWindowed(), 1);
  // Starting the journal here leaves the set-up entries out, so the last entry belongs to the
  // teardown.
  pt::startJournal();
  TearDownRenderContext();
  EXPECT_EQ(RenderContext.ready, 0);
  EXPECT_TRUE(interfacesAllNull());
  EXPECT_EQ(DemoRoot, nullptr);
  // This flag has to be cleared with the objects it describes; otherwise the next set-up would
  // skip the lights and the camera placement.
  EXPECT_EQ(commonSetUpDone, 0);
  std::vector<std::string> entries = pt::journal();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "ShowCursor 1");
  expectNoObjectsLeft();
}

struct RestoreCase {
  // The name ends up in the test name. The restores field is both the expected number of
  // RestoreDisplayMode entries and the switch between the two expected endings.
  const char* name;
  int fullScreen;
  int restores;
};

class DisplayModeRestore : public RenderCoreTest, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(DisplayModeRestore, OnlyAFullScreenTeardownRestoresTheDisplayMode) {
  ASSERT_EQ(SetUpRenderContext(window_, GetParam().fullScreen, 0, 0), 1);
  pt::startJournal();
  TearDownRenderContext();
  std::vector<std::string> entries = pt::journal();
  // Without this check a short journal would make end() - 4 point before the beginning.
  ASSERT_GE(entries.size(), 4u);
  // Four entries reach back just far enough to show what precedes the release of the DirectDraw
  // object. Restoring the mode is a call on that object, so it can't come later.
  std::vector<std::string> tail(entries.end() - 4, entries.end());
  // Between the last surface and the DirectDraw object, and only in full screen.
  if (GetParam().restores)
    EXPECT_EQ(tail, (std::vector<std::string>{"RestoreDisplayMode", "Destroy IDirectDraw", "Destroy IDirect3DRM3",
                                              "ShowCursor 1"}));
  else
    EXPECT_EQ(tail, (std::vector<std::string>{"Destroy IDirectDrawSurface(primary)", "Destroy IDirectDraw",
                                              "Destroy IDirect3DRM3", "ShowCursor 1"}));
  // The tail shows the last four entries only, so the count over the whole journal catches a
  // second restore made earlier.
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "RestoreDisplayMode"), GetParam().restores);
}

INSTANTIATE_TEST_SUITE_P(Modes, DisplayModeRestore,
                         ::testing::Values(RestoreCase{"FullScreen", 1, 1}, RestoreCase{"Windowed", 0, 0}),
                         ::testing::PrintToStringParamName());

TEST_F(RenderContextTest, TeardownThenSetUpRepeatsTheCommonSceneSetUpOnTheNewObjects) {
  ASSERT_EQ(setUpWindowed(), 1);
  // Moving the camera off its starting place makes a leftover position visible: if the second
  // set-up did not place the camera, the checks below would not read 0, 0 and -50.
  RenderContext.cameraFrame->SetPosition(RenderContext.sceneFrame, 5.0f, 6.0f, 7.0f);
  TearDownRenderContext();
  ASSERT_EQ(setUpWindowed(), 1);
  D3DVECTOR p = cameraPosition();
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  EXPECT_FLOAT_EQ(p.z, -50.0f);
  IDirect3DRMLightArray* lights = nullptr;
  ASSERT_EQ(RenderContext.sceneFrame->GetLights(&lights), D3DRM_OK);
  EXPECT_EQ(lights->GetSize(), 1u);  // the ambient light; the directional one hangs on its own frame
  // GetLights hands out a reference of its own. Kept, it would hold the array alive and fail the
  // live object count in the fixture's TearDown.
  lights->Release();
  lights = nullptr;
}

// ---- failures ---------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  int fullScreen;
  const char* operation;  // fault injection name
  // Counts calls of that one operation, starting at 1. Windowed set-up makes the primary, back
  // buffer and z-buffer with CreateSurface calls 1, 2 and 3. In full screen the back buffer is
  // fetched with GetAttachedSurface, so the z-buffer is call 2.
  int nth;
  const char* within;  // the function of the failing call, and the call, as the source names them
  const char* call;
};

class SetUpFailure : public RenderCoreTest, public ::testing::WithParamInterface<FailureCase> {};

// Each call that must succeed: one record naming this module and the line of its report,
// everything released, the cursor shown again, and nothing of the context left.
TEST_P(SetUpFailure, WritesOneRecordAndReleasesEverything) {
  const FailureCase& c = GetParam();
  // The fault is set before the set-up runs and hits a single call, so the cleanup that follows
  // works with the real results of its own calls.
  pt::failCall(c.operation, c.nth, DDERR_OUTOFMEMORY);
  pt::startJournal();
  EXPECT_EQ(SetUpRenderContext(window_, c.fullScreen, 0, 1), 0);
  // Stopping here keeps calls made by the checks out of the journal. The entries recorded so far
  // stay readable, and the last one must still be the cursor.
  pt::stopJournal();

  EXPECT_EQ(RenderContext.ready, 0);
  EXPECT_EQ(RenderContext.active, 0);
  EXPECT_TRUE(interfacesAllNull());
  EXPECT_EQ(DemoRoot, nullptr);
  // Null pointers alone would not show a leak, since a pointer can be cleared without its release.
  // The live object count does.
  expectNoObjectsLeft();
  // The raised priority belongs to a successful set-up, so a failed one must not leave the thread
  // at it.
  EXPECT_NE(pt::rememberedThreadPriority(), THREAD_PRIORITY_TIME_CRITICAL);

  // Both modes end in the same cleanup, which shows the cursor. A windowed failure therefore has
  // the closing entry without a hiding one before it.
  std::vector<std::string> cursor = journalWith({"ShowCursor"});
  if (c.fullScreen)
    EXPECT_EQ(cursor, (std::vector<std::string>{"ShowCursor 0", "ShowCursor 1"}));
  else
    EXPECT_EQ(cursor, (std::vector<std::string>{"ShowCursor 1"}));
  EXPECT_EQ(pt::journal().back(), "ShowCursor 1");

  std::vector<FailureRecord> records = failureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].module, "rm/render_context.cpp");
  // The expected line is looked up from the text of the call inside the named function, so it
  // follows edits that move the code. Respelling the call or renaming the function means changing
  // the table below.
  EXPECT_EQ(records[0].line, testsupport::reportLine("rm/render_context.cpp", c.call, c.within));
  // The record must carry the code returned by the failing call, here the injected one, and not a
  // general failure.
  EXPECT_EQ(records[0].text, ErrorText(DDERR_OUTOFMEMORY));
}

// These are names of functions in rm/render_context.cpp, used to find the expected report line, so
// they have to match the source exactly.
constexpr char kWindowed[] = "BuildWindowedChain";
constexpr char kFullScreen[] = "BuildFullScreenChain";
constexpr char kFrames[] = "CreateFramesAndViewport";

// The two chains have separate rows because each has its own calls and report lines. The frames
// and the viewport are made by one function for both modes, so one row for each call is enough,
// with the camera frame tried in full screen. A new call that must succeed needs a row here, with
// the later counts of the same operation moved up by one.
INSTANTIATE_TEST_SUITE_P(
    MustSucceed, SetUpFailure,
    ::testing::Values(
        FailureCase{"WindowedDirectDrawCreate", 0, "DirectDrawCreate", 1, kWindowed, "DirectDrawCreate("},
        FailureCase{"WindowedPrimary", 0, "IDirectDraw::CreateSurface", 1, kWindowed, "&RenderContext.primary"},
        FailureCase{"WindowedBackBuffer", 0, "IDirectDraw::CreateSurface", 2, kWindowed, "&RenderContext.backBuffer"},
        FailureCase{"WindowedZBuffer", 0, "IDirectDraw::CreateSurface", 3, kWindowed, "&RenderContext.zBuffer"},
        FailureCase{"WindowedClipper", 0, "IDirectDraw::CreateClipper", 1, kWindowed, "CreateClipper("},
        FailureCase{"WindowedSetClipper", 0, "IDirectDrawSurface::SetClipper", 1, kWindowed, "SetClipper("},
        FailureCase{"WindowedDevice", 0, "IDirect3DRM3::CreateDeviceFromSurface", 1, kWindowed,
                    "CreateDeviceFromSurface("},
        FailureCase{"FullScreenDirectDrawCreate", 1, "DirectDrawCreate", 1, kFullScreen, "DirectDrawCreate("},
        FailureCase{"FullScreenPrimary", 1, "IDirectDraw::CreateSurface", 1, kFullScreen, "&RenderContext.primary"},
        FailureCase{"FullScreenBackBuffer", 1, "IDirectDrawSurface::GetAttachedSurface", 1, kFullScreen,
                    "GetAttachedSurface("},
        FailureCase{"FullScreenZBuffer", 1, "IDirectDraw::CreateSurface", 2, kFullScreen, "&RenderContext.zBuffer"},
        FailureCase{"FullScreenDevice", 1, "IDirect3DRM3::CreateDeviceFromSurface", 1, kFullScreen,
                    "CreateDeviceFromSurface("},
        FailureCase{"SceneFrame", 0, "IDirect3DRM3::CreateFrame", 1, kFrames, "CreateFrame(nullptr"},
        FailureCase{"CameraFrame", 1, "IDirect3DRM3::CreateFrame", 2, kFrames, "CreateFrame(RenderContext.sceneFrame"},
        FailureCase{"Viewport", 0, "IDirect3DRM3::CreateViewport", 1, kFrames, "CreateViewport("}),
    ::testing::PrintToStringParamName());

TEST_F(RenderContextTest, FailedViewportReleasesInTheCleanupOrderThenShowsTheCursor) {
  // The viewport comes after the devices, surfaces and frames, so failing it leaves nearly the
  // whole chain for the cleanup to release.
  pt::failCall("IDirect3DRM3::CreateViewport", 1, D3DRMERR_BADVALUE);
  pt::startJournal();
  ASSERT_EQ(setUpWindowed(), 0);
  std::vector<std::string> entries = pt::journal();
  // rfind with position 0 is a prefix test. Everything from the first match to the end is
  // compared, so an unexpected entry between two releases also fails. If nothing was destroyed,
  // the range is empty and the comparison fails without reading past the end.
  auto firstDestroy = std::find_if(entries.begin(), entries.end(),
                                   [](const std::string& e) { return e.rfind("Destroy ", 0) == 0; });
  // An object's own releases come before its "Destroy" entry. The scene frame goes at once
  // (the camera it holds is still held here), then the camera. The retained-mode device is
  // one object behind its window interface and holds its immediate-mode device, so it goes
  // with the last of its three references, taking the immediate-mode device with it. The
  // clipper is held by the primary and the z-buffer by the back buffer, so releasing them in
  // their turn destroys nothing; the back buffer takes the z-buffer with it and the primary
  // the clipper. Any other release order shows in these entries.
  EXPECT_EQ(std::vector<std::string>(firstDestroy, entries.end()),
            (std::vector<std::string>{"Destroy IDirect3DRMFrame3", "Destroy IDirect3DRMFrame3",
                                      "Destroy IDirect3DDevice2", "Destroy IDirect3DRMDevice3",
                                      "Destroy IDirectDrawSurface(zbuffer)", "Destroy IDirectDrawSurface(backbuffer)",
                                      "Destroy IDirectDrawClipper", "Destroy IDirectDrawSurface(primary)",
                                      "Destroy IDirectDraw", "Destroy IDirect3DRM3", "ShowCursor 1"}));
  EXPECT_EQ(failureRecords().size(), 1u);
}

TEST_F(RenderContextTest, FailedRetainedModeCreationWritesNothingAndLeavesTheCursorAlone) {
  // Retained mode is created before the cursor is hidden and before any other object, so this
  // failure has nothing to undo. That is why no ShowCursor entry is expected, not even the closing
  // one that other failures have.
  pt::failCall("Direct3DRMCreate", 1, D3DRMERR_BADALLOC);
  pt::startJournal();
  EXPECT_EQ(setUpFullScreen(), 0);
  EXPECT_TRUE(journalWith({"ShowCursor", "Create"}).empty());
  EXPECT_TRUE(interfacesAllNull());
  EXPECT_TRUE(failureRecords().empty());
}

TEST_F(RenderContextTest, FailedSceneBuildDestroysTheSceneAndCleansUpWithoutARecordOfItsOwn) {
  // The cube scene's first mesh builder: the scene writes the one record itself.
  pt::failCall("IDirect3DRM3::CreateMeshBuilder", 1, D3DRMERR_BADALLOC);
  pt::startJournal();
  EXPECT_EQ(setUpWindowed(), 0);
  EXPECT_EQ(pt::journal().back(), "ShowCursor 1");
  EXPECT_EQ(DemoRoot, nullptr);
  EXPECT_TRUE(interfacesAllNull());
  expectNoObjectsLeft();
  std::vector<FailureRecord> records = failureRecords();
  ASSERT_EQ(records.size(), 1u);
  // One record in all, and from another module, shows that the set-up passes the scene's failure
  // on without logging it a second time.
  EXPECT_NE(records[0].module, "rm/render_context.cpp");
}

// The common scene set-up made by a failed build belongs to objects that are gone; the next
// context must get its own lights and camera placement.
TEST_F(RenderContextTest, SetUpAfterAFailedSceneBuildMakesTheCommonSceneSetUpAgain) {
  // The fault applies to the first matching call only, so the second set-up below succeeds without
  // the injection being removed.
  pt::failCall("IDirect3DRM3::CreateMeshBuilder", 1, D3DRMERR_BADALLOC);
  ASSERT_EQ(setUpWindowed(), 0);
  // If this stayed 1, the next set-up would take the lights and camera as done and leave the new
  // frames bare.
  EXPECT_EQ(commonSetUpDone, 0);
  ASSERT_EQ(setUpWindowed(), 1);
  D3DVECTOR p = cameraPosition();
  EXPECT_FLOAT_EQ(p.z, -50.0f);
  IDirect3DRMLightArray* lights = nullptr;
  ASSERT_EQ(RenderContext.sceneFrame->GetLights(&lights), D3DRM_OK);
  // One light means the repeated set-up added its ambient light once to a new scene frame.
  EXPECT_EQ(lights->GetSize(), 1u);
  lights->Release();
  lights = nullptr;
}

// Indices that name no filled record: refused before anything is made, with one record.
struct IndexCase {
  const char* name;
  // Matters for the mode rows, since the mode index is checked in full screen only.
  int fullScreen;
  int deviceIndex;
  int modeIndex;
  HRESULT reported;
};

class UnfilledIndex : public RenderCoreTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(UnfilledIndex, IsRefusedWithOneRecordAndNoCall) {
  const IndexCase& c = GetParam();
  // A 99 in the table is replaced by the actual count, which is the first index past the filled
  // entries. With two modes it becomes 2. Other values, such as -1, 30 and 200, are passed on as
  // they are.
  int deviceIndex = c.deviceIndex == 99 ? DeviceCatalogue.deviceCount : c.deviceIndex;
  int modeIndex = c.modeIndex == 99 ? DeviceCatalogue.devices[0].modeCount : c.modeIndex;
  pt::startJournal();
  EXPECT_EQ(SetUpRenderContext(window_, c.fullScreen, deviceIndex, modeIndex), 0);
  // An empty journal also means no ShowCursor, so a refused full-screen request leaves the cursor
  // as it was.
  EXPECT_TRUE(pt::journal().empty());
  EXPECT_TRUE(interfacesAllNull());
  // The requested indices are stored even when they are refused, so these fields alone don't show
  // that a context exists.
  EXPECT_EQ(RenderContext.deviceIndex, deviceIndex);
  EXPECT_EQ(RenderContext.modeIndex, modeIndex);
  std::vector<FailureRecord> records = failureRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, ErrorText(c.reported));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, UnfilledIndex,
                         ::testing::Values(IndexCase{"NegativeDevice", 0, -1, 0, E_INVALIDARG},
                                           IndexCase{"DevicePastCount", 0, 99, 0, E_INVALIDARG},
                                           IndexCase{"DevicePastTable", 1, 30, 0, E_INVALIDARG},
                                           IndexCase{"NegativeModeFullScreen", 1, 0, -1, E_INVALIDARG},
                                           IndexCase{"ModePastCountFullScreen", 1, 0, 99, E_INVALIDARG},
                                           IndexCase{"ModePastTableFullScreen", 1, 0, 200, E_INVALIDARG}),
                         ::testing::PrintToStringParamName());

TEST_F(RenderContextTest, WindowedSetUpOnlyRecordsTheModeIndex) {
  // 150 is far past the two modes of the device, yet windowed set-up accepts it because it takes
  // size and depth from the window and the desktop.
  ASSERT_EQ(SetUpRenderContext(window_, 0, 0, 150), 1);
  EXPECT_EQ(RenderContext.modeIndex, 150);
}

TEST_F(RenderContextTest, EmptyCatalogueRefusesEverySetUp) {
  // With a count of 0 even device index 0 is out of range. The fixture builds the catalogue again
  // for the next test, so the edit does not carry over.
  DeviceCatalogue.deviceCount = 0;
  EXPECT_EQ(setUpWindowed(), 0);
  EXPECT_EQ(failureRecords().size(), 1u);
}

// ---- z-buffer and colour depth --------------------------------------------------------------

struct ZBufferCase {
  const char* name;
  // Only the value 1 counts as hardware; the row with 2 shows that other non-zero values are
  // handled as software.
  int isHardware;
  DWORD depthFlags;
  DWORD depth;
  DWORD memoryCaps;
};

class ZBufferChoice : public RenderCoreTest, public ::testing::WithParamInterface<ZBufferCase> {};

TEST_P(ZBufferChoice, DepthAndMemoryFollowTheDevice) {
  const ZBufferCase& c = GetParam();
  for (int fullScreen = 0; fullScreen <= 1; ++fullScreen) {
    SCOPED_TRACE(fullScreen ? "full screen" : "windowed");
    // The set-up reads these fields from the catalogue, so editing them beforehand is enough to
    // imitate another device. The device actually created stays the same.
    DeviceCatalogue.devices[0].isHardware = c.isHardware;
    DeviceCatalogue.devices[0].deviceDesc.dwDeviceZBufferBitDepth = c.depthFlags;
    ASSERT_EQ(SetUpRenderContext(window_, fullScreen, 0, 1), 1);
    DDSURFACEDESC desc{};
    // DirectDraw requires dwSize to be filled in before the call and rejects a description whose
    // size is wrong.
    desc.dwSize = sizeof desc;
    ASSERT_EQ(RenderContext.zBuffer->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwZBufferBitDepth, c.depth);
    // The mask leaves just the memory bits, so a surface placed in both or in neither memory fails
    // too.
    EXPECT_EQ(desc.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY), c.memoryCaps);
    DDSURFACEDESC back{};
    back.dwSize = sizeof back;
    ASSERT_EQ(RenderContext.backBuffer->GetSurfaceDesc(&back), DD_OK);
    if (!fullScreen) {
      EXPECT_EQ(back.ddsCaps.dwCaps & (DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY),
                c.isHardware == 1 ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    } else {
      // The same flipping primary whatever the device.
      DDSURFACEDESC primary{};
      primary.dwSize = sizeof primary;
      ASSERT_EQ(RenderContext.primary->GetSurfaceDesc(&primary), DD_OK);
      // Comparing the masked value with the whole mask requires all four bits; a plain non-zero
      // test would pass with one.
      const DWORD flipping = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
      EXPECT_EQ(primary.ddsCaps.dwCaps & flipping, flipping);
      EXPECT_EQ(primary.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
    }
    // A set-up is refused while a context is ready, so the windowed one has to go before the
    // full-screen turn of the loop.
    TearDownRenderContext();
  }
}

// On hardware the deepest of the 32, 24, 16 and 8 bit flags wins: 24 and 16 together give 24.
// Flags naming none of these, such as DDBD_1 and DDBD_2, fall back to 16. Software gets 16 bits in
// system memory even when its flags name 32.
INSTANTIATE_TEST_SUITE_P(
    Devices, ZBufferChoice,
    ::testing::Values(ZBufferCase{"Hardware32", 1, DDBD_32 | DDBD_24 | DDBD_16, 32, DDSCAPS_VIDEOMEMORY},
                      ZBufferCase{"Hardware24And16", 1, DDBD_24 | DDBD_16, 24, DDSCAPS_VIDEOMEMORY},
                      ZBufferCase{"Hardware16", 1, DDBD_16, 16, DDSCAPS_VIDEOMEMORY},
                      ZBufferCase{"Hardware8", 1, DDBD_8, 8, DDSCAPS_VIDEOMEMORY},
                      ZBufferCase{"HardwareNoneNamed", 1, DDBD_1 | DDBD_2, 16, DDSCAPS_VIDEOMEMORY},
                      ZBufferCase{"SoftwareIgnoresFlags", 0, DDBD_32, 16, DDSCAPS_SYSTEMMEMORY},
                      ZBufferCase{"OnlyOneCountsAsHardware", 2, DDBD_32, 16, DDSCAPS_SYSTEMMEMORY}),
    ::testing::PrintToStringParamName());

struct DepthCase {
  const char* name;
  // Scripted as the desktop depth and expected back as RenderContext.bitDepth.
  int desktopBits;
  DWORD shades;
  BOOL dither;
};

class ColourDepthSettings : public RenderCoreTest, public ::testing::WithParamInterface<DepthCase> {};

// A fresh device keeps its own defaults; the set-up changes them only at 16, 24 and 32 bits.
TEST_P(ColourDepthSettings, FollowTheDesktopDepthWindowed) {
  const DepthCase& c = GetParam();
  // Replaces the fixture's 32-bit desktop. It must come before the set-up, which reads the depth
  // while building the windowed context.
  desktopDepth(c.desktopBits);
  ASSERT_EQ(setUpWindowed(), 1);
  EXPECT_EQ(RenderContext.bitDepth, c.desktopBits);
  EXPECT_EQ(RenderContext.device->GetShades(), c.shades);
  EXPECT_EQ(RenderContext.device->GetDither(), c.dither);
}

TEST_F(RenderContextTest, EightBitDesktopLeavesTheDeviceDefaults) {
  desktopDepth(8);
  ASSERT_EQ(setUpWindowed(), 1);
  ASSERT_EQ(RenderContext.bitDepth, 8);
  // A second device on the same surfaces, never configured, shows the defaults.
  IDirect3DRMDevice3* untouched = nullptr;
  // Comparing with a fresh device avoids writing the default values into the test. It is made from
  // the context's own objects, so the context has to be set up at this point.
  ASSERT_EQ(RenderContext.retainedMode->CreateDeviceFromSurface(RenderContext.deviceGuid, RenderContext.directDraw,
                                                                RenderContext.backBuffer, 0, &untouched),
            D3DRM_OK);
  EXPECT_EQ(RenderContext.device->GetShades(), untouched->GetShades());
  EXPECT_EQ(RenderContext.device->GetDither(), untouched->GetDither());
  // The second device belongs to the test and not to the context, so the teardown would not
  // release it.
  untouched->Release();
  untouched = nullptr;
}

// At 16 bits the device gets 32 shades with dithering; at 24 and 32 bits it gets 256 shades
// without.
INSTANTIATE_TEST_SUITE_P(Desktops, ColourDepthSettings,
                         ::testing::Values(DepthCase{"Sixteen", 16, 32, TRUE}, DepthCase{"TwentyFour", 24, 256, FALSE},
                                           DepthCase{"ThirtyTwo", 32, 256, FALSE}),
                         ::testing::PrintToStringParamName());

TEST_F(RenderContextTest, DeviceIsConfiguredForGouraudTrilinearAndBlendedTransparency) {
  ASSERT_EQ(setUpWindowed(), 1);
  EXPECT_EQ(RenderContext.device->GetQuality(), D3DRMRENDER_GOURAUD);
  EXPECT_EQ(RenderContext.device->GetTextureQuality(), D3DRMTEXTURE_LINEARMIPLINEAR);
  // Equality, not a bit test: an extra render mode flag fails as well.
  EXPECT_EQ(RenderContext.device->GetRenderMode(),
            D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR);
  ASSERT_NE(RenderContext.d3dDevice, nullptr);
  // Zero differs from the expected setting, so a call that wrote nothing would not pass.
  DWORD antialias = 0;
  ASSERT_EQ(RenderContext.d3dDevice->GetRenderState(D3DRENDERSTATE_ANTIALIAS, &antialias), DD_OK);
  EXPECT_EQ(antialias, D3DANTIALIAS_SORTINDEPENDENT);
  EXPECT_NE(RenderContext.winDevice, nullptr);
}

}  // namespace
}  // namespace rmtest
