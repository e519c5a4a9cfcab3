// Mesh builders: triangle records, faces, generated normals, boxes and meshes.
#include <cstring>
#include <vector>

#include "platform/retained/objects.h"
#include "tests/platform/retained/retained_test.h"

namespace retainedtest {
namespace {

using Triangle = std::vector<std::uint32_t>;

// Gives each test a fresh, empty builder. Tests act through the public interface and then look at
// the stored faces and normals through inside() and triangles(), both of which follow whatever the
// builder member points to at that moment.
class MeshBuilderTest : public RetainedTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first because the builder is made from rm. Tear-down goes the
    // other way round and releases the builder before the base cleans up.
    RetainedTest::SetUp();
    ASSERT_EQ(rm->CreateMeshBuilder(&builder), D3DRM_OK);
  }
  void TearDown() override {
    builder->Release();
    RetainedTest::TearDown();
  }
  // Reaches the implementation behind the interface, so it works only for builders of the retained
  // library. The reference is borrowed and lasts no longer than the builder.
  const retained::MeshBuilder& inside() const { return *dynamic_cast<retained::MeshBuilder*>(builder); }
  // Keeps just the vertex indices of each face, in corner order, so that winding can be compared
  // directly and normals play no part.
  std::vector<Triangle> triangles() const {
    std::vector<Triangle> out;
    for (const auto& f : inside().faces()) {
      Triangle t;
      for (const auto& c : f.corners) t.push_back(c.vertex);
      out.push_back(t);
    }
    return out;
  }
  // Records of format TYPE | NORMAL: 7 words each; x carries the record's number.
  static std::vector<DWORD> records(const std::vector<DWORD>& types) {
    std::vector<DWORD> words;
    for (std::size_t i = 0; i < types.size(); ++i) {
      // x grows with the record number and y alternates between 0 and 1, so no two records share a
      // position and three in a row never lie on one line. The last three values are the normal
      // (0, 0, -1).
      float fields[6] = {static_cast<float>(i), static_cast<float>(i % 2), 0, 0, 0, -1};
      words.push_back(types[i]);
      for (float f : fields) {
        DWORD w;
        // Copies the bits of the float into the word. A cast would convert the number instead and
        // spoil the record.
        std::memcpy(&w, &f, 4);
        words.push_back(w);
      }
    }
    return words;
  }
  IDirect3DRMMeshBuilder3* builder = nullptr;
};

struct PrimitiveCase {
  const char* name;
  std::vector<DWORD> types;
  std::vector<Triangle> expected;
};

TEST_F(MeshBuilderTest, TriangleRecordsMakeStripFanAndListTriangles) {
  constexpr DWORD S = D3DRMVERTEX_STRIP, F = D3DRMVERTEX_FAN, L = D3DRMVERTEX_LIST;
  // Expected triangles name records by number. Every second strip triangle has its last two
  // corners swapped, as in {1, 3, 2}, to keep the winding. In the mixed case four fan records give
  // two triangles, and the strip starts afresh at record 4 without joining the fan.
  const PrimitiveCase cases[] = {
      {"strip keeps one winding", {S, S, S, S, S}, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}}},
      {"fan around the first record", {F, F, F, F, F}, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
      {"list of independent triangles", {L, L, L, L, L, L}, {{0, 1, 2}, {3, 4, 5}}},
      {"a run per type", {F, F, F, F, S, S, S}, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}}},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DRMMeshBuilder3* b = nullptr;
    ASSERT_EQ(rm->CreateMeshBuilder(&b), D3DRM_OK);
    // Puts the new builder where triangles() and inside() will look, while b holds the fixture's
    // builder. The second swap undoes this, so that b->Release() frees the builder of this case
    // and TearDown still finds its own.
    std::swap(b, builder);
    auto data = records(c.types);
    ASSERT_EQ(builder->AddTriangles(0, D3DRMFVF_TYPE | D3DRMFVF_NORMAL, static_cast<DWORD>(c.types.size()),
                                    data.data()),
              D3DRM_OK);
    EXPECT_EQ(triangles(), c.expected);
    EXPECT_EQ(builder->GetVertexCount(), static_cast<int>(c.types.size()));  // nothing welded
    std::swap(b, builder);
    b->Release();
  }
}

TEST_F(MeshBuilderTest, TypeFromFlagsWhenRecordsCarryNone) {
  float xyz[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  // Format 0 means bare positions of three floats, so the primitive type can only come from the
  // flags argument.
  ASSERT_EQ(builder->AddTriangles(D3DRMVERTEX_FAN, 0, 4, xyz), D3DRM_OK);
  EXPECT_EQ(triangles(), (std::vector<Triangle>{{0, 1, 2}, {0, 2, 3}}));
}

TEST_F(MeshBuilderTest, BadTriangleDataAddsNothing) {
  constexpr DWORD S = D3DRMVERTEX_STRIP, L = D3DRMVERTEX_LIST;
  // In order: too few records for a strip, a list whose length is not a multiple of three, and a
  // good triangle followed by records of type 9. The last one shows that a late error also
  // discards what came before it.
  const std::vector<DWORD> cases[] = {{S, S}, {L, L, L, L}, {L, L, L, 9, 9, 9}};
  for (const auto& types : cases) {
    auto data = records(types);
    EXPECT_EQ(builder->AddTriangles(0, 3, static_cast<DWORD>(types.size()), data.data()), D3DRMERR_BADVALUE);
  }
  // The records are good here. The call is refused for the extra format bit alone.
  EXPECT_EQ(builder->AddTriangles(0, 0x10 | 3, 3, records({L, L, L}).data()), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->AddTriangles(0, 3, 3, nullptr), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->GetVertexCount(), 0);
  EXPECT_EQ(builder->GetFaceCount(), 0);
}

// The unit cube of the demo: 8 shared vertices, six four-sided faces, clockwise outside.
D3DVECTOR kCube[8] = {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1},
                      {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},  {-1, 1, 1}};
// Each face is a corner count and its vertex indices, and the final 0 ends the list. The order of
// the faces must match kCubeFaceNormals, which the tests index by face number.
DWORD kCubeFaces[] = {4, 0, 1, 2, 3, 4, 7, 6, 5, 4, 4, 4, 5, 1, 0, 4, 3, 2, 6, 7,
                      4, 4, 0, 3, 7, 4, 1, 5, 6, 2, 0};
const D3DVECTOR kCubeFaceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

TEST_F(MeshBuilderTest, SharedCubeWithZeroCreaseHasFlatFaces) {
  ASSERT_EQ(builder->AddFaces(8, kCube, 0, nullptr, kCubeFaces, nullptr), D3DRM_OK);
  // Neighbouring cube faces meet at 90 degrees, which is more than a crease angle of 0, so their
  // normals are not blended.
  ASSERT_EQ(builder->GenerateNormals(0.0f, D3DRMGENERATENORMALS_USECREASEANGLE), D3DRM_OK);
  const auto& b = inside();
  ASSERT_EQ(b.faces().size(), 6u);
  for (std::size_t f = 0; f < 6; ++f)
    for (const auto& c : b.faces()[f].corners) {
      // A corner has separate indices for vertex and normal. That is how 8 shared vertices can
      // carry 8 * 3 = 24 normals without being duplicated.
      retained::Vec3 n = b.normals()[c.normal];
      const D3DVECTOR& e = kCubeFaceNormals[f];
      EXPECT_TRUE(near3({n.x, n.y, n.z}, e.x, e.y, e.z)) << "face " << f;
    }
  DWORD count = 0;
  builder->GetNormals(0, &count, nullptr);
  EXPECT_EQ(count, 24u);  // three per corner of the cube
}

TEST_F(MeshBuilderTest, SharedCubeWithoutCreaseFlagHasCornerNormals) {
  ASSERT_EQ(builder->AddFaces(8, kCube, 0, nullptr, kCubeFaces, nullptr), D3DRM_OK);
  // Without the flag the angle of 0 has no effect, and all faces around a vertex are blended. At
  // (1, 1, -1) the three face normals add up to (1, 1, -1), which scaled by 1 / sqrt(3) is the
  // vertex position times k.
  ASSERT_EQ(builder->GenerateNormals(0.0f, 0), D3DRM_OK);
  const auto& b = inside();
  const float k = 1 / std::sqrt(3.0f);
  for (const auto& face : b.faces())
    for (const auto& c : face.corners) {
      retained::Vec3 n = b.normals()[c.normal];
      const D3DVECTOR& p = kCube[c.vertex];
      EXPECT_TRUE(near3({n.x, n.y, n.z}, p.x * k, p.y * k, p.z * k));
    }
  EXPECT_EQ(b.normals().size(), 8u);
}

TEST_F(MeshBuilderTest, UnweldedCubeStaysFlatWhateverTheCrease) {
  // The cube as twelve list triangles with zero normals, as the textured cube is built.
  static const int order[36] = {0, 1, 2, 2, 3, 0, 7, 6, 5, 5, 4, 7, 4, 5, 1, 1, 0, 4,
                                3, 2, 6, 6, 7, 3, 4, 0, 3, 3, 7, 4, 1, 5, 6, 6, 2, 1};
  std::vector<float> data;
  for (int i : order) data.insert(data.end(), {kCube[i].x, kCube[i].y, kCube[i].z, 0, 0, 0});
  ASSERT_EQ(builder->AddTriangles(D3DRMVERTEX_LIST, D3DRMFVF_NORMAL, 36, data.data()), D3DRM_OK);
  // The angle is about 90 degrees, wide enough to let cube faces blend. They stay flat because
  // each triangle has its own three vertices, so no vertex has a second face to blend with.
  ASSERT_EQ(builder->GenerateNormals(1.5708f, D3DRMGENERATENORMALS_USECREASEANGLE), D3DRM_OK);
  const auto& b = inside();
  for (std::size_t f = 0; f < 12; ++f)
    for (const auto& c : b.faces()[f].corners) {
      retained::Vec3 n = b.normals()[c.normal];
      // Two consecutive triangles make up one cube face, so triangles 0 and 1 use normal 0,
      // triangles 2 and 3 use normal 1, and so on.
      const D3DVECTOR& e = kCubeFaceNormals[f / 2];
      EXPECT_TRUE(near3({n.x, n.y, n.z}, e.x, e.y, e.z)) << "triangle " << f;
    }
}

TEST_F(MeshBuilderTest, PrecompactSharesNormalsBetweenRecordsAtOnePosition) {
  static const int order[6] = {0, 1, 2, 0, 3, 1};  // two triangles meeting along 0-1
  D3DVECTOR p[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<float> data;
  for (int i : order) data.insert(data.end(), {p[i].x, p[i].y, p[i].z});
  ASSERT_EQ(builder->AddTriangles(D3DRMVERTEX_LIST, 0, 6, data.data()), D3DRM_OK);
  // The precompact flag makes normals blend by position and not by vertex index. Without it these
  // six separate records would each keep the plain normal of their own triangle.
  ASSERT_EQ(builder->GenerateNormals(0, D3DRMGENERATENORMALS_PRECOMPACT), D3DRM_OK);
  const auto& b = inside();
  // Faces (0,1,2) with normal (0,0,1) and (0,3,1) with normal (0,1,0): records 0 and 3 share.
  const float k = 1 / std::sqrt(2.0f);
  // Corner 0 of the first face is record 0 and corner 0 of the second is record 3, both at the
  // origin. The sum of (0, 0, 1) and (0, 1, 0), brought to length 1, is (0, k, k).
  retained::Vec3 n0 = b.normals()[b.faces()[0].corners[0].normal];
  retained::Vec3 n3 = b.normals()[b.faces()[1].corners[0].normal];
  retained::Vec3 n2 = b.normals()[b.faces()[0].corners[2].normal];
  EXPECT_TRUE(near3({n0.x, n0.y, n0.z}, 0, k, k));
  EXPECT_TRUE(near3({n3.x, n3.y, n3.z}, 0, k, k));
  EXPECT_TRUE(near3({n2.x, n2.y, n2.z}, 0, 0, 1));  // record 2 stands alone
  EXPECT_EQ(builder->GetVertexCount(), 6);           // the vertex list is kept
}

TEST_F(MeshBuilderTest, AddFacesTakesVertexNormalPairsOffsetByEarlierCounts) {
  D3DVECTOR first[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  DWORD plain[] = {3, 0, 2, 1, 0};
  ASSERT_EQ(builder->AddFaces(3, first, 0, nullptr, plain, nullptr), D3DRM_OK);
  D3DVECTOR verts[4] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}};
  D3DVECTOR norms[2] = {{0, 0, -1}, {0, 0.6f, -0.8f}};
  // When normals are passed, each corner is a vertex index followed by a normal index. After the
  // count of 4 the pairs are (0, 0), (3, 1), (2, 1) and (1, 0), and then the closing 0.
  DWORD pairs[] = {4, 0, 0, 3, 1, 2, 1, 1, 0, 0};
  ASSERT_EQ(builder->AddFaces(4, verts, 2, norms, pairs, nullptr), D3DRM_OK);
  const auto& face = inside().faces().at(1);
  ASSERT_EQ(face.corners.size(), 4u);
  // The first call left 3 vertices and no normals, so vertex indices move up by 3 and normal
  // indices by 0: the pair (3, 1) is stored as (6, 1).
  const std::uint32_t expected[4][2] = {{3, 0}, {6, 1}, {5, 1}, {4, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(face.corners[i].vertex, expected[i][0]);
    EXPECT_EQ(face.corners[i].normal, expected[i][1]);
  }
  D3DVECTOR out[2];
  DWORD count = 2;
  ASSERT_EQ(builder->GetNormals(0, &count, out), D3DRM_OK);
  EXPECT_TRUE(near3(out[1], 0, 0.6f, -0.8f));
}

TEST_F(MeshBuilderTest, BadFacesAddNothing) {
  D3DVECTOR verts[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  D3DVECTOR norms[1] = {{0, 0, -1}};
  DWORD twoCorners[] = {2, 0, 1, 0};
  // The first face is good and the second uses vertex 3 where only 0 to 2 exist, so the whole call
  // must be undone or checked before anything is stored.
  DWORD outOfRange[] = {3, 0, 1, 2, 3, 0, 1, 3, 0};
  // Read as pairs, the last corner is (2, 1), but normal 0 is the only one supplied.
  DWORD badNormal[] = {3, 0, 0, 1, 0, 2, 1, 0};
  EXPECT_EQ(builder->AddFaces(3, verts, 0, nullptr, twoCorners, nullptr), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->AddFaces(3, verts, 0, nullptr, outOfRange, nullptr), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->AddFaces(3, verts, 1, norms, badNormal, nullptr), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->AddFaces(3, nullptr, 0, nullptr, nullptr, nullptr), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->GetVertexCount(), 0);
  EXPECT_EQ(builder->GetFaceCount(), 0);
}

TEST_F(MeshBuilderTest, BoxFollowsScaleAndNormalsDoNot) {
  D3DRMBOX box;
  ASSERT_EQ(builder->GetBox(&box), D3DRM_OK);  // empty: zeros
  EXPECT_TRUE(near3(box.min, 0, 0, 0));
  EXPECT_TRUE(near3(box.max, 0, 0, 0));
  ASSERT_EQ(builder->AddFaces(8, kCube, 0, nullptr, kCubeFaces, nullptr), D3DRM_OK);
  // Normals have to exist before the scaling, or the check at the end could not show that Scale
  // left them alone.
  builder->GenerateNormals(0, 0);
  ASSERT_EQ(builder->Scale(5, 2, 0.5f), D3DRM_OK);
  ASSERT_EQ(builder->GetBox(&box), D3DRM_OK);
  EXPECT_TRUE(near3(box.min, -5, -2, -0.5f));
  EXPECT_TRUE(near3(box.max, 5, 2, 0.5f));
  D3DVECTOR n;
  DWORD count = 1;
  builder->GetNormals(0, &count, &n);
  const float k = 1 / std::sqrt(3.0f);
  // This is the blended normal of the corner (1, 1, -1). Had it followed the uneven scale of 5, 2
  // and 0.5, its three components would differ in size.
  EXPECT_TRUE(near3(n, k, k, -k));
}

TEST_F(MeshBuilderTest, MeshIsADeepCopyGroupedByAppearance) {
  ASSERT_EQ(builder->AddFaces(8, kCube, 0, nullptr, kCubeFaces, nullptr), D3DRM_OK);
  builder->GenerateNormals(0, D3DRMGENERATENORMALS_USECREASEANGLE);
  // Colour and material go to the faces present at the time of the call. The order matters: the
  // triangle added further down keeps the defaults and so ends up in a group of its own.
  builder->SetColor(0xC800FFFF);
  IDirect3DRMMaterial2* material = nullptr;
  ASSERT_EQ(rm->CreateMaterial(10, &material), D3DRM_OK);
  builder->SetMaterial(material);
  material->Release();
  // One more face, added later: white and without a material, so a second group.
  D3DVECTOR tri[3] = {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}};
  DWORD face[] = {3, 0, 2, 1, 0};
  builder->AddFaces(3, tri, 0, nullptr, face, nullptr);
  // Set after both AddFaces calls, so the late triangle, checked as group 1, has it as well.
  builder->SetQuality(D3DRMRENDER_WIREFRAME);

  IDirect3DRMMesh* mesh = nullptr;
  ASSERT_EQ(builder->CreateMesh(&mesh), D3DRM_OK);
  EXPECT_EQ(mesh->GetGroupCount(), 2u);
  const auto& groups = dynamic_cast<retained::Mesh*>(mesh)->groups();
  EXPECT_EQ(groups[0].color, 0xC800FFFFu);
  EXPECT_TRUE(groups[0].material);
  EXPECT_EQ(groups[0].faceCount.size(), 6u);
  EXPECT_EQ(groups[1].color, retained::kWhite);
  EXPECT_EQ(groups[1].quality, D3DRMRENDER_WIREFRAME);
  // A mesh vertex is a position together with a normal, so the 8 shared positions become 24
  // entries, and the triangle adds 3.
  EXPECT_EQ(mesh->GetVertexCount(), 24 + 3);  // each cube corner once per face normal

  builder->Scale(10, 10, 10);
  D3DRMBOX box;
  mesh->GetBox(&box);
  EXPECT_TRUE(near3(box.max, 1, 1, 3));  // the mesh did not follow the builder
  D3DVECTOR p, n;
  D3DVALUE u, v;
  EXPECT_EQ(mesh->GetVertex(0, &p, &n, &u, &v), D3DRM_OK);
  EXPECT_TRUE(near3(n, 0, 0, -1));
  // With 27 vertices the valid indices run from 0 to 26, so 27 is the first one refused.
  EXPECT_EQ(mesh->GetVertex(27, &p, &n, &u, &v), D3DRMERR_BADVALUE);
  mesh->Release();
}

TEST_F(MeshBuilderTest, InspectionCallsCopyWithinBounds) {
  ASSERT_EQ(builder->AddFaces(8, kCube, 0, nullptr, kCubeFaces, nullptr), D3DRM_OK);
  D3DVECTOR out[8];
  // On input count is the room offered, on output the number copied. Starting at vertex 6 of 8
  // leaves only two, so 100 is cut to 2 and out[1] is vertex 7.
  DWORD count = 100;
  ASSERT_EQ(builder->GetVertices(6, &count, out), D3DRM_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(near3(out[1], -1, 1, 1));
  count = 1;
  EXPECT_EQ(builder->GetVertices(9, &count, out), D3DRMERR_BADVALUE);
  // Both start at 1, so reading 0 shows that the call wrote the default coordinate. Vertex 7 is
  // the last valid index and 8 the first refused.
  D3DVALUE u = 1, v = 1;
  EXPECT_EQ(builder->GetTextureCoordinates(7, &u, &v), D3DRM_OK);
  EXPECT_EQ(u, 0.0f);
  EXPECT_EQ(builder->GetTextureCoordinates(8, &u, &v), D3DRMERR_BADVALUE);
  EXPECT_EQ(builder->GetQuality(), D3DRMRENDER_GOURAUD);
}

}  // namespace
}  // namespace retainedtest
