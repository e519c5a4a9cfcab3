// Reference counting and live counts: who keeps whom alive.
#include "tests/platform/retained/retained_test.h"

namespace retainedtest {
namespace {

using platform::testing::liveObjects;
using LifetimeTest = RetainedTest;

// Asks the fixture's object for the older interface and then goes back from that one to the newer.
// Getting the same pointer and a live count of one shows that both interfaces sit on a single
// object with a single count. Each successful QueryInterface took a reference, so both are given
// back before the test ends.
TEST_F(LifetimeTest, BothRetainedModeInterfacesAreOneObject) {
  IDirect3DRM* first = nullptr;
  ASSERT_EQ(rm->QueryInterface(IID_IDirect3DRM, reinterpret_cast<void**>(&first)), S_OK);
  IDirect3DRM3* again = nullptr;
  ASSERT_EQ(first->QueryInterface(IID_IDirect3DRM3, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, rm);
  EXPECT_EQ(liveObjects("IDirect3DRM3"), 1);
  again->Release();
  first->Release();
  EXPECT_EQ(Direct3DRMCreate(nullptr), D3DRMERR_BADVALUE);
}

TEST_F(LifetimeTest, FrameTreeReleasedByItsCreatorLivesUnderItsParent) {
  // The test keeps its own reference to scene alone. The grandchild is released as soon as it is
  // made and child right after, so from then on each of them lives only through its parent, and
  // the count is still 3.
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* child = frame(scene);
  frame(child)->Release();
  child->Release();
  EXPECT_EQ(liveObjects("IDirect3DRMFrame3"), 3);
  IDirect3DRMFrameArray* children = nullptr;
  ASSERT_EQ(scene->GetChildren(&children), D3DRM_OK);
  ASSERT_EQ(children->GetSize(), 1u);
  IDirect3DRMFrame3* got = nullptr;
  ASSERT_EQ(children->GetElement(0, &got), D3DRM_OK);
  IDirect3DRMFrame3* beyond = nullptr;
  EXPECT_EQ(children->GetElement(1, &beyond), D3DRMERR_BADVALUE);
  EXPECT_EQ(beyond, nullptr);
  // The element fetched from the array carries its own reference, so got stays valid after the
  // array is gone.
  children->Release();

  ASSERT_EQ(scene->DeleteChild(got), D3DRM_OK);  // our element reference keeps it alive
  EXPECT_EQ(liveObjects("IDirect3DRMFrame3"), 3);
  // The non-null start value shows that GetParent writes null for a frame without a parent,
  // instead of leaving the variable alone.
  IDirect3DRMFrame3* parent = reinterpret_cast<IDirect3DRMFrame3*>(1);
  got->GetParent(&parent);
  EXPECT_EQ(parent, nullptr);
  got->Release();  // the subtree goes with it
  EXPECT_EQ(liveObjects("IDirect3DRMFrame3"), 1);
  // A frame is not in its own child list, so this is a failed lookup and changes nothing.
  EXPECT_EQ(scene->DeleteChild(scene), D3DRMERR_NOTFOUND);
  scene->Release();
}

TEST_F(LifetimeTest, DeleteChildFreesTheSubtreeWithItsVisualsAndLights) {
  IDirect3DRMFrame3* scene = frame();
  IDirect3DRMFrame3* root = frame(scene);
  IDirect3DRMFrame3* leaf = frame(root);
  IDirect3DRMMeshBuilder3* builder = nullptr;
  rm->CreateMeshBuilder(&builder);
  IDirect3DRMMesh* mesh = nullptr;
  builder->CreateMesh(&mesh);
  IDirect3DRMLight* light = nullptr;
  rm->CreateLightRGB(D3DRMLIGHT_DIRECTIONAL, 1, 1, 1, &light);
  // Ownership is now scene to root to leaf, with the mesh held by both root and leaf and the light
  // held by leaf only.
  ASSERT_EQ(leaf->AddVisual(mesh), D3DRM_OK);
  ASSERT_EQ(root->AddVisual(mesh), D3DRM_OK);  // one visual on two frames
  ASSERT_EQ(leaf->AddLight(light), D3DRM_OK);
  EXPECT_EQ(leaf->AddVisual(scene), D3DRMERR_BADTYPE);
  EXPECT_EQ(leaf->AddVisual(nullptr), D3DRMERR_BADVALUE);
  DWORD count = 0;
  // A null array asks for the number alone. It is 1 because the two refused adds before it left no
  // entry.
  leaf->GetVisuals(&count, nullptr);
  EXPECT_EQ(count, 1u);
  IDirect3DRMLightArray* lights = nullptr;
  ASSERT_EQ(leaf->GetLights(&lights), D3DRM_OK);
  EXPECT_EQ(lights->GetSize(), 1u);
  lights->Release();
  // DeleteLight looks in the frame's own list and does not go down to leaf, where the light really
  // is.
  EXPECT_EQ(root->DeleteLight(light), D3DRMERR_NOTFOUND);
  // Gives up every creator reference except the one on scene, so the frame tree becomes the sole
  // owner of the rest. The list is typed as IUnknown so that one loop can release different
  // interfaces.
  for (IUnknown* p : std::initializer_list<IUnknown*>{mesh, builder, light, leaf, root}) p->Release();

  EXPECT_EQ(liveObjects("IDirect3DRMMesh"), 1);
  EXPECT_EQ(liveObjects("IDirect3DRMLight"), 1);
  // Dropping root sets off the whole chain: root lets go of leaf and the mesh, and leaf lets go of
  // the mesh and the light. The mesh dies only once both frames have released it.
  ASSERT_EQ(scene->DeleteChild(root), D3DRM_OK);
  EXPECT_EQ(liveObjects("IDirect3DRMFrame3"), 1);
  EXPECT_EQ(liveObjects("IDirect3DRMMesh"), 0);
  EXPECT_EQ(liveObjects("IDirect3DRMLight"), 0);
  scene->Release();
}

TEST_F(LifetimeTest, MeshKeepsItsTextureAndMaterialAfterTheBuilderIsGone) {
  IDirect3DRMMeshBuilder3* builder = nullptr;
  rm->CreateMeshBuilder(&builder);
  D3DVECTOR v[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  // A face is a corner count followed by that many vertex indices, and a count of 0 ends the list.
  // This is one triangle over vertices 0, 1 and 2.
  DWORD face[] = {3, 0, 1, 2, 0};
  builder->AddFaces(3, v, 0, nullptr, face, nullptr);
  IDirect3DRMMaterial2* material = nullptr;
  rm->CreateMaterial(5, &material);
  builder->SetMaterial(material);
  material->Release();
  IDirect3DRMMesh* mesh = nullptr;
  builder->CreateMesh(&mesh);
  builder->Release();
  // The test and the builder have both let go by now, so the one remaining material must be held
  // by the mesh.
  EXPECT_EQ(liveObjects("IDirect3DRMMaterial2"), 1);
  mesh->Release();
  EXPECT_EQ(liveObjects("IDirect3DRMMaterial2"), 0);
}

// Pairs the name under which a fault is armed with the factory call that should meet it. The
// result goes through an IUnknown slot so that factories with different output types fit one
// signature. The lambdas capture nothing, which lets them convert to a plain function pointer.
struct FaultCase {
  const char* operation;
  HRESULT (*call)(IDirect3DRM3*, IUnknown**);
};

TEST_F(LifetimeTest, InjectedFaultsFailTheFactoryAndLeaveNoObject) {
  const FaultCase cases[] = {
      {"IDirect3DRM3::CreateFrame",
       [](IDirect3DRM3* r, IUnknown** out) {
         return r->CreateFrame(nullptr, reinterpret_cast<IDirect3DRMFrame3**>(out));
       }},
      {"IDirect3DRM3::CreateMeshBuilder",
       [](IDirect3DRM3* r, IUnknown** out) {
         return r->CreateMeshBuilder(reinterpret_cast<IDirect3DRMMeshBuilder3**>(out));
       }},
      {"IDirect3DRM3::CreateLightRGB",
       [](IDirect3DRM3* r, IUnknown** out) {
         return r->CreateLightRGB(D3DRMLIGHT_AMBIENT, 1, 1, 1, reinterpret_cast<IDirect3DRMLight**>(out));
       }},
      {"IDirect3DRM3::CreateMaterial",
       [](IDirect3DRM3* r, IUnknown** out) {
         return r->CreateMaterial(5, reinterpret_cast<IDirect3DRMMaterial2**>(out));
       }},
      {"IDirect3DRM3::CreateWrap",
       [](IDirect3DRM3* r, IUnknown** out) {
         return r->CreateWrap(D3DRMWRAP_FLAT, nullptr, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 1,
                              reinterpret_cast<IDirect3DRMWrap**>(out));
       }},
      {"IDirect3DRM3::LoadTexture",
       [](IDirect3DRM3* r, IUnknown** out) {
         return r->LoadTexture("x.bmp", reinterpret_cast<IDirect3DRMTexture3**>(out));
       }},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.operation);
    // The total over all types is compared, not the count of one type, so a helper object left
    // behind by a half-finished factory would show up too.
    int before = platform::testing::liveObjectsTotal();
    platform::testing::failCall(c.operation, 1, D3DRMERR_BADALLOC);
    // Starting from a non-null value proves that a failing factory clears its output.
    IUnknown* out = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(c.call(rm, &out), D3DRMERR_BADALLOC);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(platform::testing::liveObjectsTotal(), before);
  }
}

// Reads the count by raising it and using the value AddRef returns: with one holder AddRef gives
// 2, and the result is 1. The caller must know that somebody holds the object, otherwise the
// Release here would destroy it.
ULONG referencesOn(IUnknown* object) {
  ULONG n = object->AddRef();
  object->Release();
  return n - 1;
}

// A list that cannot grow refuses the add: no reference is taken and a child stays where it was.
TEST_F(LifetimeTest, AnAddTheListCannotTakeHoldsNoReference) {
  IDirect3DRMFrame3* home = frame();
  IDirect3DRMFrame3* target = frame();
  // child starts with two holders, the test and home. That is what makes its case a move, while
  // the builder and the light are plain adds.
  IDirect3DRMFrame3* child = frame(home);
  IDirect3DRMMeshBuilder3* builder = nullptr;
  ASSERT_EQ(rm->CreateMeshBuilder(&builder), D3DRM_OK);
  IDirect3DRMLight* light = nullptr;
  ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 1, 1, 1, &light), D3DRM_OK);
  struct AddCase {
    const char* operation;
    IUnknown* item;
    HRESULT (*add)(IDirect3DRMFrame3* frame, IUnknown* item);
  };
  // Each lambda casts its item back to the interface it was stored from, so an item and its lambda
  // must stay paired. The builder needs no cast because AddVisual takes an IUnknown.
  const AddCase cases[] = {
      {"IDirect3DRMFrame3::AddChild", child,
       [](IDirect3DRMFrame3* f, IUnknown* i) { return f->AddChild(static_cast<IDirect3DRMFrame3*>(i)); }},
      {"IDirect3DRMFrame3::AddVisual", builder, [](IDirect3DRMFrame3* f, IUnknown* i) { return f->AddVisual(i); }},
      {"IDirect3DRMFrame3::AddLight", light,
       [](IDirect3DRMFrame3* f, IUnknown* i) { return f->AddLight(static_cast<IDirect3DRMLight*>(i)); }},
  };
  for (const AddCase& c : cases) {
    SCOPED_TRACE(c.operation);
    const ULONG before = referencesOn(c.item);
    // The armed fault hits the next call only. The same add is repeated below and succeeds, which
    // also shows that the refused attempt left nothing in the way.
    platform::testing::failCall(c.operation, 1, D3DRMERR_BADALLOC);
    EXPECT_EQ(c.add(target, c.item), D3DRMERR_BADALLOC);
    EXPECT_EQ(referencesOn(c.item), before);
    EXPECT_EQ(c.add(target, c.item), D3DRM_OK);
    // A child moves: its old parent lets go as the new one takes hold.
    EXPECT_EQ(referencesOn(c.item), c.item == child ? before : before + 1);
  }
  IDirect3DRMFrame3* parent = nullptr;
  ASSERT_EQ(child->GetParent(&parent), D3DRM_OK);
  EXPECT_EQ(parent, target);
  // GetParent hands out a counted reference, which has to be returned after each query.
  parent->Release();

  // The refused move leaves the child under the parent it had.
  platform::testing::failCall("IDirect3DRMFrame3::AddChild", 1, D3DRMERR_BADALLOC);
  EXPECT_EQ(home->AddChild(child), D3DRMERR_BADALLOC);
  ASSERT_EQ(child->GetParent(&parent), D3DRM_OK);
  EXPECT_EQ(parent, target);
  parent->Release();

  // A frame made under a parent that cannot take it is not made at all.
  const int frames = liveObjects("IDirect3DRMFrame3");
  // The fault is armed on AddChild, not on CreateFrame: creating a frame under a parent passes
  // through the same add, and its error becomes the factory's result.
  platform::testing::failCall("IDirect3DRMFrame3::AddChild", 1, D3DRMERR_BADALLOC);
  IDirect3DRMFrame3* made = reinterpret_cast<IDirect3DRMFrame3*>(1);
  EXPECT_EQ(rm->CreateFrame(home, &made), D3DRMERR_BADALLOC);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(liveObjects("IDirect3DRMFrame3"), frames);

  // target still holds child, the builder and the light at this point, so these objects go away
  // only when target itself is released.
  for (IUnknown* p : std::initializer_list<IUnknown*>{light, builder, child, target, home}) p->Release();
}

TEST_F(LifetimeTest, OnlyAmbientAndDirectionalLightsAreMade) {
  IDirect3DRMLight* light = nullptr;
  EXPECT_EQ(rm->CreateLightRGB(D3DRMLIGHT_POINT, 1, 1, 1, &light), D3DRMERR_BADVALUE);
  EXPECT_EQ(light, nullptr);
  ASSERT_EQ(rm->CreateLightRGB(D3DRMLIGHT_AMBIENT, 0.3f, 0.3f, 2.0f, &light), D3DRM_OK);
  EXPECT_EQ(light->GetType(), D3DRMLIGHT_AMBIENT);
  // 0.3 * 255 is 76.5, which rounds to 77 or 0x4D, and 2.0 is limited to 0xFF. The top byte is an
  // opaque alpha.
  EXPECT_EQ(light->GetColor(), 0xFF4D4DFFu);  // clamped only when read as a colour
  light->Release();
}

TEST_F(LifetimeTest, NewMaterialHasWhiteSpecularAndNoEmission) {
  IDirect3DRMMaterial2* m = nullptr;
  ASSERT_EQ(rm->CreateMaterial(30, &m), D3DRM_OK);
  D3DVALUE r, g, b;
  m->GetSpecular(&r, &g, &b);
  // These values are read before any setter has run, so they are the defaults of a new material.
  EXPECT_TRUE(near3({r, g, b}, 1, 1, 1));
  m->GetEmissive(&r, &g, &b);
  EXPECT_TRUE(near3({r, g, b}, 0, 0, 0));
  EXPECT_EQ(m->GetPower(), 30.0f);
  m->SetEmissive(0, 1, 0);
  m->GetEmissive(&r, &g, &b);
  EXPECT_TRUE(near3({r, g, b}, 0, 1, 0));
  m->Release();
  EXPECT_EQ(rm->CreateMaterial(-1, &m), D3DRMERR_BADVALUE);
}

}  // namespace
}  // namespace retainedtest
