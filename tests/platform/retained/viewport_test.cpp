// Viewports: creation checks, the projection, and its exact inverse.
#include "platform/retained/objects.h"
#include "tests/platform/retained/retained_test.h"

namespace retainedtest {
namespace {

// A device of a given size; the viewport needs nothing else of it.
class SizedDevice final : public IDirect3DRMDevice3 {
 public:
  SizedDevice(DWORD width, DWORD height) : width_(width), height_(height) {}
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Counts without deleting: the fixture's unique_ptr owns the device, so reaching zero must not
  // destroy it.
  ULONG Release() override { return --refs; }
  HRESULT GetDirect3DDevice2(IDirect3DDevice2**) override { return E_NOTIMPL; }
  HRESULT SetQuality(D3DRMRENDERQUALITY) override { return E_NOTIMPL; }
  D3DRMRENDERQUALITY GetQuality() override { return 0; }
  HRESULT SetTextureQuality(D3DRMTEXTUREQUALITY) override { return E_NOTIMPL; }
  D3DRMTEXTUREQUALITY GetTextureQuality() override { return 0; }
  HRESULT SetRenderMode(DWORD) override { return E_NOTIMPL; }
  DWORD GetRenderMode() override { return 0; }
  HRESULT SetShades(DWORD) override { return E_NOTIMPL; }
  DWORD GetShades() override { return 0; }
  HRESULT SetDither(BOOL) override { return E_NOTIMPL; }
  BOOL GetDither() override { return FALSE; }
  DWORD GetWidth() override { return width_; }
  DWORD GetHeight() override { return height_; }
  D3DCOLORMODEL GetColorModel() override { return D3DCOLOR_RGB; }
  HRESULT Update() override { return E_NOTIMPL; }
  // Starts at 1 for the fixture, so one viewport holding the device shows as 2.
  ULONG refs = 1;

 private:
  DWORD width_, height_;
};

class ViewportTest : public RetainedTest {
 protected:
  void TearDown() override {
    // Must come first: the base class releases rm and then counts live objects, and these three
    // would be reported as left over.
    drop();
    RetainedTest::TearDown();
  }
  // Releases the viewport before the frames and nulls each pointer, so it can run repeatedly. A
  // test that releases one of these itself must null it too, or it would be released twice here.
  void drop() {
    for (IUnknown** p : {reinterpret_cast<IUnknown**>(&viewport), reinterpret_cast<IUnknown**>(&camera),
                         reinterpret_cast<IUnknown**>(&scene)})
      if (*p) (*p)->Release(), *p = nullptr;
  }
  // A fresh scene, camera at its origin, and a viewport covering a device of this size.
  void make(DWORD width, DWORD height) {
    // The old viewport holds a reference to the old device, so it has to go before the next line
    // destroys that device.
    drop();
    device = std::make_unique<SizedDevice>(width, height);
    scene = frame();
    camera = frame(scene);
    ASSERT_EQ(rm->CreateViewport(device.get(), camera, 0, 0, width, height, &viewport), D3DRM_OK);
  }
  // Returns the homogeneous result undivided; callers divide by w to get pixels or depth.
  D3DRMVECTOR4D transform(D3DVECTOR p) {
    D3DRMVECTOR4D v{};
    EXPECT_EQ(viewport->Transform(&v, &p), D3DRM_OK);
    return v;
  }
  std::unique_ptr<SizedDevice> device;
  IDirect3DRMFrame3* scene = nullptr;
  IDirect3DRMFrame3* camera = nullptr;
  IDirect3DRMViewport2* viewport = nullptr;
};

struct PixelCase {
  DWORD width, height;
  float field;
  D3DVECTOR point;  // camera space (the camera sits at the scene's origin)
  float sx, sy;
};

TEST_F(ViewportTest, FieldSpansTheLargerSideOfTheViewport) {
  // The scale is half the larger side divided by the field, and a point lands at centre + scale *
  // x / z, with y subtracted instead. At 640 x 480 and field 1 the scale is 320, so {0, 1, 2}
  // gives y = 240 - 160 = 80. Field 0.5 doubles the scale to 640, and {1, 0, 2} gives x = 320 +
  // 320 = 640.
  const PixelCase cases[] = {
      {640, 480, 1.0f, {0, 0, 5}, 320, 240},
      {640, 480, 1.0f, {1, 0, 1}, 640, 240},   // 45° right: the right edge
      {640, 480, 1.0f, {0, 1, 2}, 320, 80},    // up is towards smaller y
      {480, 640, 1.0f, {1, 0, 1}, 560, 320},   // portrait: the height sets the scale
      {480, 640, 1.0f, {0, -1, 2}, 240, 480},
      {640, 480, 0.5f, {1, 0, 2}, 640, 240},   // the default field: half as wide an angle
  };
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " field " << c.field);
    make(c.width, c.height);
    ASSERT_EQ(viewport->SetField(c.field), D3DRM_OK);
    D3DRMVECTOR4D v = transform(c.point);
    EXPECT_NEAR(v.x / v.w, c.sx, 1e-3);
    EXPECT_NEAR(v.y / v.w, c.sy, 1e-3);
  }
}

TEST_F(ViewportTest, DepthIsZeroOnTheFrontPlaneAndOneOnTheBack) {
  make(640, 480);
  ASSERT_EQ(viewport->SetBack(10000), D3DRM_OK);
  ASSERT_EQ(viewport->SetFront(2), D3DRM_OK);
  // The front and back points lie off the axis on purpose: depth may depend only on the distance
  // along the camera's z.
  D3DRMVECTOR4D front = transform({0.5f, -0.3f, 2}), back = transform({10, 20, 10000}), mid = transform({0, 0, 4});
  EXPECT_NEAR(front.z / front.w, 0.0, 1e-6);
  EXPECT_NEAR(back.z / back.w, 1.0, 1e-5);
  EXPECT_GT(mid.z / mid.w, 0.0);
  EXPECT_LT(mid.z / mid.w, 1.0);
  EXPECT_GT(front.w, 0);
}

TEST_F(ViewportTest, InverseTransformUndoesTransformForAMovedTurnedCamera) {
  make(640, 480);
  camera->SetPosition(scene, 3, -4, -50);
  camera->AddRotation(D3DRMCOMBINE_BEFORE, 0.3f, 1, 0.2f, 0.6f);
  viewport->SetField(0.8f);
  // These are scene coordinates, so the round trip has to undo the camera's position and rotation
  // as well as the projection.
  const D3DVECTOR points[] = {{0, 0, 0}, {10, 5, 20}, {-7, 3, -30}};
  for (const D3DVECTOR& p : points) {
    D3DRMVECTOR4D v = transform(p);
    D3DVECTOR back;
    ASSERT_EQ(viewport->InverseTransform(&back, &v), D3DRM_OK);
    EXPECT_TRUE(near3(back, p.x, p.y, p.z, 1e-3f));
  }
  // With w = 0 there is no point to divide back to, so the call must fail.
  D3DRMVECTOR4D atCamera{1, 1, 1, 0};
  D3DVECTOR out;
  EXPECT_EQ(viewport->InverseTransform(&out, &atCamera), D3DRMERR_BADVALUE);
}

struct NudgeCase {
  float depth, field, front;
};

// The mouse look adds pixels to X without dividing by W: the point moves δ/S sideways.
TEST_F(ViewportTest, PixelsAddedToXMoveThePointByDeltaOverS) {
  make(640, 480);
  // The cases vary depth, field and front plane, yet expect the same shift: S is 320, half the
  // larger side, in all of them. Adding 100 to x moves the point by 0.3125, and taking 32 from y
  // moves it up by 0.1, while its depth stays.
  const NudgeCase cases[] = {{10, 0.5f, 1}, {1, 1, 1}, {300, 1, 1}, {10, 2, 0.25f}};
  for (const NudgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depth << " field " << c.field << " front " << c.front);
    viewport->SetField(c.field);
    ASSERT_EQ(viewport->SetFront(c.front), D3DRM_OK);
    D3DRMVECTOR4D v = transform({0, 0, c.depth});
    v.x += 100;
    v.y -= 32;
    D3DVECTOR moved;
    ASSERT_EQ(viewport->InverseTransform(&moved, &v), D3DRM_OK);
    EXPECT_TRUE(near3(moved, 100 / 320.0f, 32 / 320.0f, c.depth, 1e-4f));
  }
}

TEST_F(ViewportTest, FieldFrontAndBackAreChecked) {
  make(640, 480);
  EXPECT_EQ(viewport->GetField(), 0.5f);
  EXPECT_EQ(viewport->GetFront(), 1.0f);
  EXPECT_EQ(viewport->GetBack(), 100.0f);
  EXPECT_EQ(viewport->SetField(0), D3DRMERR_BADVALUE);
  EXPECT_EQ(viewport->SetField(-1), D3DRMERR_BADVALUE);
  EXPECT_EQ(viewport->SetFront(0), D3DRMERR_BADVALUE);
  EXPECT_EQ(viewport->SetFront(100), D3DRMERR_BADVALUE);  // not beyond the back plane
  // Back equal to front is refused as well, so the planes must lie strictly apart.
  EXPECT_EQ(viewport->SetBack(1), D3DRMERR_BADVALUE);
  EXPECT_EQ(viewport->SetBack(0.5f), D3DRMERR_BADVALUE);
  // The refused calls above must leave the earlier values untouched.
  EXPECT_EQ(viewport->GetField(), 0.5f);
  EXPECT_EQ(viewport->GetFront(), 1.0f);
  EXPECT_EQ(viewport->GetBack(), 100.0f);
  EXPECT_EQ(viewport->ForceUpdate(0, 0, 641, 480), D3DRMERR_BADVALUE);
  // The left edge lies to the right of the right edge.
  EXPECT_EQ(viewport->ForceUpdate(10, 0, 5, 480), D3DRMERR_BADVALUE);
}

TEST_F(ViewportTest, CreationChecksSizeAndHoldsDeviceAndCamera) {
  make(640, 480);
  IDirect3DRMViewport2* other = nullptr;
  EXPECT_EQ(rm->CreateViewport(device.get(), camera, 0, 0, 641, 480, &other), D3DRMERR_BADVALUE);
  // The size alone would fit, but 1 + 640 passes the device's width of 640.
  EXPECT_EQ(rm->CreateViewport(device.get(), camera, 1, 0, 640, 480, &other), D3DRMERR_BADVALUE);
  // In 32 bits 0xFFFFFFFF + 2 wraps round to 1, so a check that merely adds offset and width would
  // accept this.
  EXPECT_EQ(rm->CreateViewport(device.get(), camera, 0xFFFFFFFF, 0, 2, 480, &other), D3DRMERR_BADVALUE);
  EXPECT_EQ(rm->CreateViewport(device.get(), camera, 0, 0, 0, 480, &other), D3DRMERR_BADVALUE);
  EXPECT_EQ(rm->CreateViewport(device.get(), nullptr, 0, 0, 64, 48, &other), D3DRMERR_BADVALUE);
  EXPECT_EQ(other, nullptr);
  // One reference from the fixture and one from its viewport: the refused creations kept none.
  EXPECT_EQ(device->refs, 2u);

  // Makes the next creation fail with the given code although its arguments fit the device.
  platform::testing::failCall("IDirect3DRM3::CreateViewport", 1, D3DRMERR_BADDEVICE);
  EXPECT_EQ(rm->CreateViewport(device.get(), camera, 0, 0, 64, 48, &other), D3DRMERR_BADDEVICE);

  // The viewport keeps the camera alive after the scene lets it go.
  scene->DeleteChild(camera);
  camera->Release();
  // The reference is gone, so drop() must not release it again.
  camera = nullptr;
  IDirect3DRMFrame3* got = nullptr;
  ASSERT_EQ(viewport->GetCamera(&got), D3DRM_OK);
  // The scene and the camera; after the two releases above, the viewport's own hold keeps the
  // camera alive.
  EXPECT_EQ(platform::testing::liveObjects("IDirect3DRMFrame3"), 2);
  // GetCamera hands out a reference of its own, which would otherwise keep the camera alive past
  // the viewport.
  got->Release();
  viewport->Release();
  viewport = nullptr;
  EXPECT_EQ(device->refs, 1u);
}

TEST_F(ViewportTest, RenderRefusesAFrameOfAnotherScene) {
  make(64, 48);
  IDirect3DRMFrame3* elsewhere = frame();
  // A second root frame: the camera is not in its tree, so there is no common scene to draw.
  EXPECT_EQ(viewport->Render(elsewhere), D3DRMERR_BADOBJECT);
  EXPECT_EQ(viewport->Render(nullptr), D3DRMERR_BADVALUE);
  EXPECT_EQ(viewport->Clear(8), D3DRMERR_BADVALUE);
  elsewhere->Release();
}

}  // namespace
}  // namespace retainedtest
