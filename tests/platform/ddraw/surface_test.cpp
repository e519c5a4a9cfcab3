// Surface creation, descriptions, attachments, locking, lost surfaces and Restore.
#include <functional>

#include "platform/ddraw/surface.h"
#include "platform/win32/bridge.h"
#include "tests/platform/ddraw/ddraw_fixture.h"

namespace ddraw_test {
namespace {

using Surfaces = SurfaceTest;

// Works on a copy of the descriptor, so calls can be nested inside the case tables. The masks
// decide the layout: 0xF800, 0x07E0, 0x1F is 5-6-5, while 0x7C00, 0x03E0, 0x1F is 5-5-5.
DDSURFACEDESC withPixelFormat(DDSURFACEDESC d, DWORD bits, DWORD red, DWORD green, DWORD blue) {
  d.dwFlags |= DDSD_PIXELFORMAT;
  d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  d.ddpfPixelFormat.dwFlags = DDPF_RGB;
  d.ddpfPixelFormat.dwRGBBitCount = bits;
  d.ddpfPixelFormat.dwRBitMask = red;
  d.ddpfPixelFormat.dwGBitMask = green;
  d.ddpfPixelFormat.dwBBitMask = blue;
  return d;
}

DDSURFACEDESC descOf(IDirectDrawSurface* s) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value. On failure the caller gets whatever the description then holds.
  EXPECT_EQ(s->GetSurfaceDesc(&d), DD_OK);
  return d;
}

TEST_F(Surfaces, DescriptorsOfTheRenderingSetUpAreAccepted) {
  struct Case {
    const char* name;
    bool fullScreen;
    DDSURFACEDESC desc;
    // A primary is described without a size, so these hold the desktop's 800 by 600 for it; the
    // other cases expect the size they asked for.
    DWORD width, height;  // of the surface made
    DWORD bits;           // colour bits, or z bits for a z-buffer
  } cases[] = {
      {"windowed primary", false, describe(0x1, 0x200), 800, 600, 32},
      {"full-screen flipping primary", true, fullScreenPrimaryDesc(), 800, 600, 32},
      {"windowed back buffer, hardware device", false, describe(0x7, 0x6040, 160, 120), 160, 120, 32},
      {"windowed back buffer, software device", false, describe(0x7, 0x2840, 160, 120), 160, 120, 32},
      {"z-buffer, software device", false, depthDesc(160, 120, 16), 160, 120, 16},
      {"z-buffer, hardware device, 8 bits", true, [] { auto d = depthDesc(64, 48, 8); d.ddsCaps.dwCaps = 0x24000; return d; }(), 64, 48, 8},
      {"z-buffer, 24 bits", true, [] { auto d = depthDesc(64, 48, 24); d.ddsCaps.dwCaps = 0x24000; return d; }(), 64, 48, 24},
      {"z-buffer, 32 bits", false, depthDesc(64, 48, 32), 64, 48, 32},
      {"plain surface with its own format", false, withPixelFormat(plainDesc(10, 10), 16, 0xF800, 0x07E0, 0x1F), 10, 10, 16},
      {"no caps: off-screen plain", false, describe(DDSD_WIDTH | DDSD_HEIGHT, 0, 5, 7), 5, 7, 32},
  };
  for (const Case& c : cases) {
    // Each case gets a new object, so a primary from one case cannot block the primary of the
    // next. The surface is declared later and is therefore released first.
    Ref<IDirectDraw> dd;
    open(dd, c.fullScreen);
    // CreateSurface takes a non-const pointer, so it is given a copy of the constant case.
    DDSURFACEDESC desc = c.desc;
    Ref<IDirectDrawSurface> surface;
    ASSERT_EQ(dd->CreateSurface(&desc, surface.out(), nullptr), DD_OK) << c.name;
    DDSURFACEDESC made = descOf(surface.get());
    EXPECT_EQ(made.dwWidth, c.width) << c.name;
    EXPECT_EQ(made.dwHeight, c.height) << c.name;
    // The depth is reported in different fields: a z-buffer uses dwZBufferBitDepth, a colour
    // surface uses the bit count in its pixel format.
    if (made.ddsCaps.dwCaps & DDSCAPS_ZBUFFER) {
      EXPECT_EQ(made.dwZBufferBitDepth, c.bits) << c.name;
      EXPECT_EQ(made.ddpfPixelFormat.dwFlags, DDPF_ZBUFFER) << c.name;
    } else {
      EXPECT_EQ(made.ddpfPixelFormat.dwRGBBitCount, c.bits) << c.name;
    }
  }
}

TEST_F(Surfaces, InvalidDescriptorsAreRefusedWithTheirCodes) {
  // Builds a 64 by 64 plain descriptor and applies the given change, so a case shows only what
  // makes it invalid. Within this test the name hides the fixture's plain().
  auto plain = [](std::function<void(DDSURFACEDESC&)> change) {
    DDSURFACEDESC d = plainDesc(64, 64);
    change(d);
    return d;
  };
  // The size cases separate two limits. A height of 20000 fails on the dimension itself, whereas
  // 16384 by 16384 passes that check and fails on memory: at 4 bytes a pixel it needs 1 GiB. The
  // code for that then depends on whether video memory was asked for.
  struct Case {
    const char* name;
    bool fullScreen;
    DDSURFACEDESC desc;
    HRESULT expected;
  } cases[] = {
      {"wrong dwSize", false, plain([](auto& d) { d.dwSize = 100; }), DDERR_INVALIDPARAMS},
      {"width 0", false, plain([](auto& d) { d.dwWidth = 0; }), DDERR_INVALIDPARAMS},
      {"no height", false, plain([](auto& d) { d.dwFlags &= ~DDSD_HEIGHT; }), DDERR_INVALIDPARAMS},
      {"too wide", false, plain([](auto& d) { d.dwWidth = 0xFFFFFFFF; }), DDERR_TOOBIGWIDTH},
      {"too high", false, plain([](auto& d) { d.dwHeight = 20000; }), DDERR_TOOBIGHEIGHT},
      {"too many bytes", false, plain([](auto& d) { d.dwWidth = d.dwHeight = 16384; }), DDERR_OUTOFMEMORY},
      {"too many bytes in video memory", false,
       plain([](auto& d) { d.dwWidth = d.dwHeight = 16384, d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY; }),
       DDERR_OUTOFVIDEOMEMORY},
      {"unknown flag", false, plain([](auto& d) { d.dwFlags |= DDSD_LPSURFACE; }), DDERR_INVALIDPARAMS},
      {"unknown caps", false, plain([](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_OVERLAY; }), DDERR_INVALIDCAPS},
      {"system and video memory", false, plain([](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY; }), DDERR_INVALIDCAPS},
      {"flipping plain surface", false, plain([](auto& d) { d.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX; }), DDERR_INVALIDCAPS},
      {"15-bit pixel format", false, withPixelFormat(plainDesc(8, 8), 16, 0x7C00, 0x03E0, 0x1F), DDERR_INVALIDPIXELFORMAT},
      {"z depth 12", false, depthDesc(64, 64, 12), DDERR_INVALIDPIXELFORMAT},
      {"z without depth", false, [] { auto d = depthDesc(64, 64, 16); d.dwFlags &= ~DDSD_ZBUFFERBITDEPTH; return d; }(), DDERR_INVALIDPARAMS},
      {"z for 3D rendering", false, [] { auto d = depthDesc(64, 64, 16); d.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE; return d; }(), DDERR_INVALIDCAPS},
      {"z depth on a colour surface", false, plain([](auto& d) { d.dwFlags |= DDSD_ZBUFFERBITDEPTH, d.dwZBufferBitDepth = 16; }), DDERR_INVALIDPARAMS},
      {"flipping primary when windowed", false, fullScreenPrimaryDesc(), DDERR_NOEXCLUSIVEMODE},
      {"flipping primary without complex", true, [] { auto d = fullScreenPrimaryDesc(); d.ddsCaps.dwCaps &= ~DDSCAPS_COMPLEX; return d; }(), DDERR_INVALIDCAPS},
      {"no back buffer count", true, [] { auto d = fullScreenPrimaryDesc(); d.dwFlags = DDSD_CAPS; return d; }(), DDERR_INVALIDPARAMS},
      {"back buffer count 0", true, [] { auto d = fullScreenPrimaryDesc(); d.dwBackBufferCount = 0; return d; }(), DDERR_INVALIDPARAMS},
      {"two back buffers", true, [] { auto d = fullScreenPrimaryDesc(); d.dwBackBufferCount = 2; return d; }(), DDERR_UNSUPPORTED},
      {"primary with a size", false, describe(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_PRIMARYSURFACE, 64, 64), DDERR_INVALIDPARAMS},
      {"primary z-buffer", false, describe(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_ZBUFFER), DDERR_INVALIDCAPS},
  };
  for (const Case& c : cases) {
    Ref<IDirectDraw> dd;
    open(dd, c.fullScreen);
    DDSURFACEDESC desc = c.desc;
    // Starts as a non-null dummy so that the check below proves a failed call writes null. A Ref
    // would not do, as it would try to release the dummy.
    IDirectDrawSurface* surface = reinterpret_cast<IDirectDrawSurface*>(1);
    // Non-fatal, so one wrong code does not hide the results of the cases after it.
    EXPECT_EQ(dd->CreateSurface(&desc, &surface, nullptr), c.expected) << c.name;
    EXPECT_EQ(surface, nullptr) << c.name;
  }
}

TEST_F(Surfaces, CreationNeedsACooperativeLevelAndOnePrimary) {
  Ref<IDirectDraw> dd;
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.out(), nullptr), DD_OK);
  DDSURFACEDESC d = plainDesc(8, 8);
  Ref<IDirectDrawSurface> s, primary, second;
  // The descriptor is valid; the call fails because no cooperative level has been set yet.
  EXPECT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DDERR_NOCOOPERATIVELEVELSET);
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC p = describe(DDSD_CAPS, DDSCAPS_PRIMARYSURFACE);
  ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
  EXPECT_EQ(dd->CreateSurface(&p, second.out(), nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  // Releasing the primary frees its place, so the request that was just refused now succeeds.
  primary.reset();
  EXPECT_EQ(dd->CreateSurface(&p, second.out(), nullptr), DD_OK);
  EXPECT_EQ(dd->CreateSurface(nullptr, s.out(), nullptr), DDERR_INVALIDPARAMS);
  // The descriptor is acceptable by this point, so the code returned next comes from the injected
  // failure.
  pt::failCall("IDirectDraw::CreateSurface", 1, DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(dd->CreateSurface(&d, s.out(), nullptr), DDERR_OUTOFVIDEOMEMORY);
}

TEST_F(Surfaces, PixelFormatFollowsTheModeInFullScreenAndTheDesktopWindowed) {
  struct Case {
    bool fullScreen;
    // In the full-screen rows the two depths differ, so a format taken from the desktop by mistake
    // would show. modeBits is 0 in the windowed rows, where it is not used.
    int desktopBits, modeBits;
    DWORD bits, red, green, blue;
    // Rows are packed without padding: 640 pixels take 1280 bytes at 16 bits, 1920 at 24 and 2560
    // at 32.
    LONG pitch;  // of a 640-pixel row
  } cases[] = {
      {true, 32, 16, 16, 0xF800, 0x07E0, 0x001F, 1280},
      {true, 32, 24, 24, 0xFF0000, 0xFF00, 0xFF, 1920},
      {true, 16, 32, 32, 0xFF0000, 0xFF00, 0xFF, 2560},
      {false, 16, 0, 16, 0xF800, 0x07E0, 0x001F, 1280},
      {false, 24, 0, 24, 0xFF0000, 0xFF00, 0xFF, 1920},
      {false, 32, 0, 32, 0xFF0000, 0xFF00, 0xFF, 2560},
  };
  for (const Case& c : cases) {
    // Set before the object is opened, so that a windowed surface is created against this desktop
    // depth.
    desktop(800, 600, c.desktopBits);
    Ref<IDirectDraw> dd;
    open(dd, c.fullScreen);
    Ref<IDirectDrawSurface> primary, back;
    if (c.fullScreen) {
      ASSERT_EQ(dd->SetDisplayMode(640, 480, c.modeBits), DD_OK);
      DDSURFACEDESC p = fullScreenPrimaryDesc();
      ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
      DDSCAPS caps{DDSCAPS_BACKBUFFER};
      ASSERT_EQ(primary->GetAttachedSurface(&caps, back.out()), DD_OK);
    } else {
      // No pixel format is given, so the surface must take the desktop's.
      DDSURFACEDESC b = describe(0x7, 0x2840, 640, 480);
      ASSERT_EQ(dd->CreateSurface(&b, back.out(), nullptr), DD_OK);
    }
    DDSURFACEDESC d = descOf(back.get());
    std::string name = (c.fullScreen ? "mode " + std::to_string(c.modeBits) : "desktop " + std::to_string(c.desktopBits));
    EXPECT_EQ(d.dwWidth, 640u) << name;
    EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, c.bits) << name;
    EXPECT_EQ(d.ddpfPixelFormat.dwRBitMask, c.red) << name;
    EXPECT_EQ(d.ddpfPixelFormat.dwGBitMask, c.green) << name;
    EXPECT_EQ(d.ddpfPixelFormat.dwBBitMask, c.blue) << name;
    EXPECT_EQ(d.lPitch, c.pitch) << name;
    core::PixelBuffer pixels;
    ASSERT_TRUE(ddraw::surfacePixels(back.get(), &pixels)) << name;
    // Drawing code uses this view rather than the description, so the two must agree on the depth.
    EXPECT_EQ(core::bitsPerPixel(pixels.format), static_cast<int>(c.bits)) << name;
  }
}

// ---- the flipping chain and attachments ------------------------------------------------------

TEST_F(Surfaces, FlippingChainHasOneBackBufferAndTakesAZBuffer) {
  // A mode is set first because the chain takes its size and depth from it, and the z-buffer below
  // has to match.
  Ref<IDirectDraw> dd;
  open(dd, true);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
  DDSURFACEDESC p = fullScreenPrimaryDesc();
  Ref<IDirectDrawSurface> primary, back, again, z, wrongSize, other;
  ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
  DDSCAPS backCaps{DDSCAPS_BACKBUFFER}, zCaps{DDSCAPS_ZBUFFER};
  ASSERT_EQ(primary->GetAttachedSurface(&backCaps, back.out()), DD_OK);
  // Asking twice yields the same object, with each Ref owning its own reference.
  ASSERT_EQ(primary->GetAttachedSurface(&backCaps, again.out()), DD_OK);
  EXPECT_EQ(back.get(), again.get());
  EXPECT_TRUE(descOf(back.get()).ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
  // The search covers what is attached to the surface asked, so the back buffer does not find
  // itself.
  EXPECT_EQ(back->GetAttachedSurface(&backCaps, other.out()), DDERR_NOTFOUND);

  DDSURFACEDESC zd = depthDesc(640, 480, 16), small = depthDesc(320, 240, 16);
  ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
  ASSERT_EQ(dd->CreateSurface(&small, wrongSize.out(), nullptr), DD_OK);
  // A z-buffer must match the size of its target; 320 by 240 does not fit 640 by 480.
  EXPECT_EQ(back->AddAttachedSurface(wrongSize.get()), DDERR_CANNOTATTACHSURFACE);
  // The primary has the right size and is still refused, so matching dimensions are not enough.
  EXPECT_EQ(back->AddAttachedSurface(primary.get()), DDERR_CANNOTATTACHSURFACE);
  ASSERT_EQ(back->AddAttachedSurface(z.get()), DD_OK);
  // A repeated attachment is an error, not a silent success.
  EXPECT_EQ(back->AddAttachedSurface(z.get()), DDERR_SURFACEALREADYATTACHED);
  ASSERT_EQ(back->GetAttachedSurface(&zCaps, other.out()), DD_OK);
  EXPECT_EQ(other.get(), z.get());

  core::DepthBuffer depth;
  ASSERT_TRUE(ddraw::attachedDepth(back.get(), &depth));
  EXPECT_EQ(depth.width, 640);
  EXPECT_EQ(depth.bitDepth, 16);
  EXPECT_EQ(depth.cellBytes, 2);
  // Each 16-bit cell takes 2 bytes, so a row of 640 is 1280 bytes.
  EXPECT_EQ(depth.pitch, 1280);
  // The z-buffer belongs to the back buffer alone; the lookup does not go from the primary through
  // the chain.
  EXPECT_FALSE(ddraw::attachedDepth(primary.get(), &depth));
}

TEST_F(Surfaces, ChainAndAttachmentsLiveAsLongAsTheirHolder) {
  Ref<IDirectDraw> dd;
  open(dd, true);
  // Later counts are compared with this one, so surfaces that already exist do not matter.
  int before = pt::liveObjects("IDirectDrawSurface");
  {
    DDSURFACEDESC p = fullScreenPrimaryDesc(), zd = depthDesc(800, 600, 16);
    Ref<IDirectDrawSurface> primary, back, z;
    ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(primary->GetAttachedSurface(&caps, back.out()), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
    ASSERT_EQ(back->AddAttachedSurface(z.get()), DD_OK);
    // Drops only the caller's reference; the attachment keeps the z-buffer alive.
    z.reset();
    back.reset();
    // The three are the primary, the back buffer it holds and the z-buffer held by that.
    EXPECT_EQ(pt::liveObjects("IDirectDrawSurface"), before + 3);
    // The last outside reference goes here, and the whole chain goes with it.
    primary.reset();
    EXPECT_EQ(pt::liveObjects("IDirectDrawSurface"), before);
  }
}

TEST_F(Surfaces, LockGivesTheMemoryUntilUnlock) {
  Ref<IDirectDraw> dd;
  open(dd, false);
  Ref<IDirectDrawSurface> s, primary;
  plain(dd.get(), s, 8, 4, 16);
  DDSURFACEDESC d{};
  d.dwSize = sizeof d;
  void* memory = nullptr;
  // Left 2, top 1: the pointer returned must be one row of 16 bytes plus two 2-byte pixels into
  // the memory, 20 bytes in all.
  RECT r{2, 1, 4, 3};
  ASSERT_EQ(s->Lock(&r, &d, DDLOCK_WAIT, &memory), DD_OK);
  EXPECT_EQ(d.lPitch, 16);
  core::PixelBuffer pixels;
  ASSERT_TRUE(ddraw::surfacePixels(s.get(), &pixels));
  EXPECT_EQ(memory, pixels.pixels + 1 * 16 + 2 * 2);
  void* again = nullptr;
  // A lock on part of the surface still blocks a lock on the whole.
  EXPECT_EQ(s->Lock(nullptr, nullptr, 0, &again), DDERR_SURFACEBUSY);
  HDC dc = nullptr;
  // A lock also excludes a device context, since both give access to the same memory.
  EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(memory), DD_OK);
  EXPECT_EQ(s->Unlock(memory), DDERR_NOTLOCKED);
  // The right edge, 9, lies beyond the width of 8. The surface is unlocked by now, so the code
  // concerns the rectangle and not an earlier lock.
  RECT outside{6, 0, 9, 1};
  EXPECT_EQ(s->Lock(&outside, nullptr, 0, &memory), DDERR_INVALIDRECT);

  windowedPrimary(dd.get(), primary);
  EXPECT_EQ(primary->Lock(nullptr, nullptr, 0, &memory), DDERR_UNSUPPORTED);  // the screen is not ours
}

// ---- lost surfaces -------------------------------------------------------------------------------

class LostSurfaces : public SurfaceTest {
 protected:
  // Gives each test a 640x480x16 chain with a z-buffer on its back buffer. The mode is set before
  // the surfaces are made, because a later change would lose them.
  void SetUp() override {
    SurfaceTest::SetUp();
    open(dd, true);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    DDSURFACEDESC p = fullScreenPrimaryDesc(), zd = depthDesc(640, 480, 16);
    ASSERT_EQ(dd->CreateSurface(&p, primary.out(), nullptr), DD_OK);
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(primary->GetAttachedSurface(&caps, back.out()), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&zd, z.out(), nullptr), DD_OK);
    ASSERT_EQ(back->AddAttachedSurface(z.get()), DD_OK);
  }
  // Fixture members are destroyed only after TearDown has run, so they are released here to be
  // gone before the base class cleans up. A test may have reset some of them already; resetting an
  // empty Ref again does no harm.
  void TearDown() override {
    z.reset();
    back.reset();
    primary.reset();
    dd.reset();
    SurfaceTest::TearDown();
  }
  // Not the opposite of noneLost(): when only some of the surfaces are lost, both return false.
  bool allLost() { return primary->IsLost() == DDERR_SURFACELOST && back->IsLost() == DDERR_SURFACELOST && z->IsLost() == DDERR_SURFACELOST; }
  bool noneLost() { return primary->IsLost() == DD_OK && back->IsLost() == DD_OK && z->IsLost() == DD_OK; }

  Ref<IDirectDraw> dd;
  Ref<IDirectDrawSurface> primary, back, z;
};

TEST_F(LostSurfaces, DeactivationOfTheFullScreenApplicationLosesEverySurface) {
  ASSERT_TRUE(noneLost());
  // Gaining activation must change nothing; only the loss of it below takes the surfaces away.
  win32::applicationActivated(window, true);
  EXPECT_TRUE(noneLost());
  win32::applicationActivated(window, false);
  EXPECT_TRUE(allLost());
  // The query used inside the library has to agree with IsLost.
  EXPECT_TRUE(ddraw::surfaceLost(back.get()));
}

TEST_F(LostSurfaces, WindowedSurfacesSurviveDeactivation) {
  // The full-screen surfaces are released before the switch to the normal level, so only a
  // windowed surface meets the deactivation.
  z.reset();
  back.reset();
  primary.reset();
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
  Ref<IDirectDrawSurface> plainSurface;
  plain(dd.get(), plainSurface, 4, 4, 32);
  win32::applicationActivated(window, false);
  EXPECT_EQ(plainSurface->IsLost(), DD_OK);
}

TEST_F(LostSurfaces, LostSurfacesRefuseDrawingUntilRestored) {
  // Loses the surfaces directly, without a mode change or activation event, so the mode still fits
  // and Restore can succeed.
  pt::loseSurfaces();
  ASSERT_TRUE(allLost());
  HDC dc = nullptr;
  void* memory = nullptr;
  DDBLTFX fx{sizeof(DDBLTFX), 0};
  // Each way to reach or show the pixels is tried: device context, lock, fill and flip.
  EXPECT_EQ(back->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(back->Lock(nullptr, nullptr, 0, &memory), DDERR_SURFACELOST);
  EXPECT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);

  // Restoring the primary brings its back buffer with it; the z-buffer is restored alone.
  ASSERT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(back->IsLost(), DD_OK);
  EXPECT_EQ(z->IsLost(), DDERR_SURFACELOST);
  ASSERT_EQ(z->Restore(), DD_OK);
  EXPECT_TRUE(noneLost());
  // Flipping works again once the chain is back.
  EXPECT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
}

TEST_F(LostSurfaces, ModeChangeLosesSurfacesAndTheChainComesBackOnlyInItsMode) {
  ASSERT_EQ(dd->SetDisplayMode(320, 240, 16), DD_OK);
  ASSERT_TRUE(allLost());
  // The chain is tied to the mode it was made in, so it cannot return at 320 by 240 and stays
  // lost.
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  // The z-buffer has a size of its own and can be restored in any mode, even though it no longer
  // matches the screen.
  EXPECT_EQ(z->Restore(), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
  // The original mode is back, so the same call now succeeds and brings the back buffer along.
  EXPECT_EQ(primary->Restore(), DD_OK);
  EXPECT_EQ(back->IsLost(), DD_OK);
}

TEST_F(LostSurfaces, RestoreClearsTheMemory) {
  DDBLTFX fx{sizeof(DDBLTFX), 0xFFFF};
  // Draws before the loss so that there is something for Restore to clear.
  ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  pt::loseSurfaces();
  // Called on the back buffer itself; the chain can be restored from this end as well as from the
  // primary.
  ASSERT_EQ(back->Restore(), DD_OK);
  core::PixelBuffer pixels;
  ASSERT_TRUE(ddraw::surfacePixels(back.get(), &pixels));
  // Restoring returns usable memory but not the old picture, so a caller has to draw everything
  // again.
  EXPECT_EQ(core::readPixel(pixels, 10, 10), 0u);
}

}  // namespace
}  // namespace ddraw_test
