// A retained-mode device over a small off-screen back buffer with a 16-bit z-buffer, set up
// as the rendering context does it, for tests that render.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/object.h"
#include "platform/d3drm.h"
#include "platform/ddraw/surface.h"
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace devicetest {

using ddraw_test::Ref;

// Builds the chain a retained-mode render needs, from a DirectDraw object and two surfaces up to a
// viewport, and reads back what was drawn. A test calls setUpDevice first, puts content under
// scene, for example with square, then calls draw, which steps the scene, clears, renders and
// updates before look fetches the picture. The members carry the references these steps share, and
// releaseDevice drops them in the reverse order of their creation.
class DeviceTest : public ddraw_test::SurfaceTest {
 protected:
  static constexpr int kWidth = 128, kHeight = 96;

  void TearDown() override {
    releaseDevice();
    ddraw_test::SurfaceTest::TearDown();
  }

  void releaseDevice() {
    viewport.reset();
    camera.reset();
    scene.reset();
    device.reset();
    rm.reset();
    depth.reset();
    back.reset();
    dd.reset();
  }

  // A failed assertion returns from this function only, so the caller carries on with the members
  // after that point not set up.
  void setUpDevice(int bits, const GUID& guid, int width = kWidth, int height = kHeight) {
    open(dd, false);
    plain(dd.get(), back, width, height, bits);
    DDSURFACEDESC zd = ddraw_test::depthDesc(DWORD(width), DWORD(height), 16);
    ASSERT_EQ(dd->CreateSurface(&zd, depth.out(), nullptr), DD_OK);
    // The depth surface has to be attached before CreateDeviceFromSurface, because the device
    // finds its z-buffer through the back buffer.
    ASSERT_EQ(back->AddAttachedSurface(depth.get()), DD_OK);
    Ref<IDirect3DRM> first;
    ASSERT_EQ(Direct3DRMCreate(first.out()), D3DRM_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirect3DRM3, rm.outVoid()), S_OK);
    GUID g = guid;
    ASSERT_EQ(rm->CreateDeviceFromSurface(&g, dd.get(), back.get(), 0, device.out()), D3DRM_OK);
    device->SetQuality(D3DRMRENDER_GOURAUD);
    device->SetTextureQuality(D3DRMTEXTURE_LINEARMIPLINEAR);
    device->SetRenderMode(D3DRMRENDERMODE_BLENDEDTRANSPARENCY | D3DRMRENDERMODE_VIEWDEPENDENTSPECULAR);
    // A five-bit colour channel holds 32 levels, so a 16-bit target gets 32 shades and dithering;
    // other depths get 256 shades undithered.
    device->SetShades(bits == 16 ? 32 : 256);
    device->SetDither(bits == 16 ? TRUE : FALSE);
    ASSERT_EQ(rm->CreateFrame(nullptr, scene.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateFrame(scene.get(), camera.out()), D3DRM_OK);
    ASSERT_EQ(rm->CreateViewport(device.get(), camera.get(), 0, 0, DWORD(width), DWORD(height), viewport.out()),
              D3DRM_OK);
    viewport->SetField(1.0f);
  }

  // Uses EXPECT rather than ASSERT because a function that returns a value cannot contain a fatal
  // assertion. Update must come before look, since Render may return before the frame is drawn.
  core::PixelBuffer draw() {
    scene->Move(1.0f);
    EXPECT_EQ(viewport->Clear(D3DRMCLEAR_ALL), D3DRM_OK);
    EXPECT_EQ(viewport->Render(scene.get()), D3DRM_OK);
    EXPECT_EQ(device->Update(), D3DRM_OK);
    return look();
  }

  // A square of half-size `half` at depth z facing the camera (clockwise on screen), or
  // facing away, as one face of a new mesh in a new frame under the scene.
  void square(float z, float half, D3DCOLOR color, D3DRMRENDERQUALITY quality = D3DRMRENDER_UNLITFLAT,
              bool facingCamera = true) {
    Ref<IDirect3DRMMeshBuilder3> builder;
    ASSERT_EQ(rm->CreateMeshBuilder(builder.out()), D3DRM_OK);
    D3DVECTOR v[4] = {{-half, half, z}, {half, half, z}, {half, -half, z}, {-half, -half, z}};
    // Each list is a corner count, that many vertex indices, and a closing 0. Reversing 0, 1, 2, 3
    // to 3, 2, 1, 0 reverses the winding and so the side that faces the camera.
    DWORD front[] = {4, 0, 1, 2, 3, 0}, back[] = {4, 0, 3, 2, 1, 0};
    ASSERT_EQ(builder->AddFaces(4, v, 0, nullptr, facingCamera ? front : back, nullptr), D3DRM_OK);
    builder->SetColor(color);
    builder->SetQuality(quality);
    Ref<IDirect3DRMMesh> mesh;
    ASSERT_EQ(builder->CreateMesh(mesh.out()), D3DRM_OK);
    Ref<IDirect3DRMFrame3> f;
    // The local references end with this function; the scene's hierarchy keeps the frame and its
    // mesh alive, so squares add up over several calls.
    ASSERT_EQ(rm->CreateFrame(scene.get(), f.out()), D3DRM_OK);
    ASSERT_EQ(f->AddVisual(mesh.get()), D3DRM_OK);
  }

  // The back buffer's picture as anyone outside a device sees it: through a Lock.
  core::PixelBuffer look() {
    lockAndUnlock(back.get());
    core::PixelBuffer pixels;
    EXPECT_TRUE(ddraw::surfacePixels(back.get(), &pixels));
    return pixels;
  }
  core::DepthBuffer lookAtDepth() {
    lockAndUnlock(depth.get());
    core::DepthBuffer z;
    EXPECT_TRUE(ddraw::depthOf(depth.get(), &z));
    return z;
  }
  static void lockAndUnlock(IDirectDrawSurface* surface) {
    void* memory = nullptr;
    EXPECT_EQ(surface->Lock(nullptr, nullptr, 0, &memory), DD_OK);
    EXPECT_EQ(surface->Unlock(memory), DD_OK);
  }

  Ref<IDirectDraw> dd;
  Ref<IDirectDrawSurface> back, depth;
  Ref<IDirect3DRM3> rm;
  Ref<IDirect3DRMDevice3> device;
  Ref<IDirect3DRMFrame3> scene, camera;
  Ref<IDirect3DRMViewport2> viewport;
};

}  // namespace devicetest
