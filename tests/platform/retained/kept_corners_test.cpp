// A device keeps each mesh's lit corners from one Render to the next: a still scene draws
// the same picture frame after frame, and whatever moves or changes in between shows in
// the next frame as a device seeing the scene for the first time draws it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/retained/device_fixture.h"

namespace {

using devicetest::Ref;

constexpr int kW = 64, kH = 48;

std::vector<std::uint32_t> pixelsOf(const core::PixelBuffer& b) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) out.push_back(core::readPixel(b, x, y));
  return out;
}

class KeptCorners : public devicetest::DeviceTest {
 protected:
  void SetUp() override {
    devicetest::DeviceTest::SetUp();
    setUpDevice(32, IID_IDirect3DRGBDevice, kW, kH);
    // A lit, Gouraud-shaded sphere-like fan with a shiny material, and a light from the side.
    ASSERT_EQ(rm->CreateMeshBuilder(builder.out()), D3DRM_OK);
    D3DVECTOR v[5] = {{0, 0, -2}, {-4, 3, 0}, {4, 3, 0}, {4, -3, 0}, {-4, -3, 0}};
    D3DVECTOR n[5] = {{0, 0, -1}, {-0.6f, 0.5f, -0.6f}, {0.6f, 0.5f, -0.6f}, {0.6f, -0.5f, -0.6f}, {-0.6f, -0.5f, -0.6f}};
    DWORD faces[] = {3, 0, 0, 1, 1, 2, 2, 3, 0, 0, 2, 2, 3, 3, 3, 0, 0, 3, 3, 4, 4, 3, 0, 0, 4, 4, 1, 1, 0};
    ASSERT_EQ(builder->AddFaces(5, v, 5, n, faces, nullptr), D3DRM_OK);
    builder->SetColor(0xFF4060C0);
    builder->SetQuality(D3DRMRENDER_GOURAUD);
    ASSERT_EQ(rm->CreateMaterial(8.0f, material.out()), D3DRM_OK);
    builder->SetMaterial(material.get());
    ASSERT_EQ(builder->CreateMesh(mesh.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateFrame(scene.get(), object.out()), D3DRM_OK);
    object->SetPosition(scene.get(), 0, 0, 10);
    ASSERT_EQ(object->AddVisual(mesh.get()), D3DRM_OK);
    ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 0.9f, 0.9f, 0.7f, light.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateFrame(scene.get(), lightFrame.out()), D3DRM_OK);
    lightFrame->SetOrientation(scene.get(), 0.5f, -0.3f, 1, 0, 1, 0);
    ASSERT_EQ(lightFrame->AddLight(light.get()), D3DRM_OK);
    // A translucent square in front, drawn after the opaque faces.
    square(8, 1.5f, 0x80FF8020);
  }

  // What a device that has never drawn the scene makes of it, on the same back buffer.
  std::vector<std::uint32_t> freshPicture() {
    Ref<IDirect3DRMDevice3> fresh;
    GUID rgb = IID_IDirect3DRGBDevice;
    EXPECT_EQ(rm->CreateDeviceFromSurface(&rgb, dd.get(), back.get(), 0, fresh.out()), D3DRM_OK);
    fresh->SetQuality(D3DRMRENDER_GOURAUD);
    fresh->SetRenderMode(device->GetRenderMode());
    fresh->SetTextureQuality(device->GetTextureQuality());
    fresh->SetShades(256);
    fresh->SetDither(FALSE);
    D3DVALUE field = viewport->GetField();
    Ref<IDirect3DRMViewport2> view;
    EXPECT_EQ(rm->CreateViewport(fresh.get(), camera.get(), 0, 0, kW, kH, view.out()), D3DRM_OK);
    view->SetField(field);
    EXPECT_EQ(view->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
    EXPECT_EQ(view->Render(scene.get()), D3DRM_OK);
    EXPECT_EQ(fresh->Update(), D3DRM_OK);
    return pixelsOf(look());
  }

  Ref<IDirect3DRMMeshBuilder3> builder;
  Ref<IDirect3DRMMaterial2> material;
  Ref<IDirect3DRMMesh> mesh;
  Ref<IDirect3DRMFrame3> object, lightFrame;
  Ref<IDirect3DRMLight> light;
};

struct Change {
  const char* name;
  std::function<void()> apply;
};

TEST_F(KeptCorners, StillFramesAreTheSameAndChangesShow) {
  Ref<IDirect3DRMLight> ambient;
  ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.2f, 0.1f, 0.3f, ambient.out()), D3DRM_OK);
  const Change changes[] = {
      {"material", [this] { material->SetEmissive(0.3f, 0.0f, 0.1f); }},
      {"placement", [this] { object->SetPosition(scene.get(), 1.5f, -0.5f, 11); }},
      {"camera", [this] { camera->SetPosition(scene.get(), -0.5f, 0.25f, -1); }},
      {"light", [&] { scene->AddLight(ambient.get()); }},
      {"light turned", [this] { lightFrame->SetOrientation(scene.get(), -0.5f, 0.3f, 1, 0, 1, 0); }},
      {"field", [this] { viewport->SetField(0.8f); }},
      // The same corners drawn opaque, then translucent again.
      {"blending off", [this] { device->SetRenderMode(D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR); }},
      {"blending on",
       [this] { device->SetRenderMode(D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR); }},
  };
  std::vector<std::uint32_t> before = pixelsOf(draw());
  ASSERT_EQ(before, freshPicture());
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    // The second frame of a still scene, and the third, drawn from what the second kept.
    for (int frame = 2; frame <= 3; ++frame) EXPECT_EQ(pixelsOf(draw()), before) << "frame " << frame;
    change.apply();
    const std::vector<std::uint32_t> after = pixelsOf(draw());
    EXPECT_NE(after, before);
    EXPECT_EQ(after, freshPicture());
    before = after;
  }
}

// A wrap applied to a mesh maps its vertices only where they are drawn: each frame after
// it is the picture a device that has never drawn the scene makes from the mapped texture
// coordinates, in the frame right after the wrap and in the frames after that.
TEST_F(KeptCorners, AWrapShowsAsIfItsCoordinatesWereWrittenFirst) {
  IDirect3DRMTexture3* texture = nullptr;
  const std::string chrome = std::string(LUMIVEX_SOURCE_DIR) + "/resources/data/chrome.bmp";
  ASSERT_EQ(rm->LoadTexture(chrome.c_str(), &texture), D3DRM_OK);
  builder->SetTexture(texture);
  texture->Release();
  Ref<IDirect3DRMMesh> wrapped;
  ASSERT_EQ(builder->CreateMesh(wrapped.out()), D3DRM_OK);
  ASSERT_EQ(object->DeleteVisual(mesh.get()), D3DRM_OK);
  ASSERT_EQ(object->AddVisual(wrapped.get()), D3DRM_OK);
  Ref<IDirect3DRMWrap> wrap;
  ASSERT_EQ(rm->CreateWrap(D3DRMWRAP_CHROME, camera.get(), 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1, wrap.out()),
            D3DRM_OK);
  Ref<IDirect3DRMFrame> older;
  ASSERT_EQ(object->QueryInterface(IID_IDirect3DRMFrame, older.outVoid()), S_OK);
  const std::vector<std::uint32_t> unwrapped = pixelsOf(draw());

  const Change changes[] = {
      {"applied", [&] { ASSERT_EQ(wrap->ApplyRelative(older.get(), wrapped.get()), D3DRM_OK); }},
      {"applied again, the camera turned",
       [&] {
         camera->SetOrientation(scene.get(), 0.2f, 0.1f, 1, 0, 1, 0);
         ASSERT_EQ(wrap->ApplyRelative(older.get(), wrapped.get()), D3DRM_OK);
       }},
      {"the camera turned, not applied", [this] { camera->SetOrientation(scene.get(), -0.1f, 0, 1, 0, 1, 0); }},
      {"read, then applied at a new place",
       [&] {
         D3DVALUE u = 0, v = 0;
         ASSERT_EQ(wrapped->GetVertex(0, nullptr, nullptr, &u, &v), D3DRM_OK);
         object->SetPosition(scene.get(), 0.5f, 0, 10);
         ASSERT_EQ(wrap->ApplyRelative(older.get(), wrapped.get()), D3DRM_OK);
       }},
  };
  std::vector<std::uint32_t> before = unwrapped;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply();
    const std::vector<std::uint32_t> after = pixelsOf(draw());
    EXPECT_NE(after, before);
    EXPECT_EQ(after, freshPicture());
    EXPECT_EQ(pixelsOf(draw()), after) << "a still frame";
    before = after;
  }
}

}  // namespace
