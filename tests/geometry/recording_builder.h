// A mesh builder that keeps what it is handed, so tests can read the exact records, hints
// and scale factors the geometry code passes, and can make chosen calls fail.
#pragma once

#include <vector>

#include "geometry/geometry.h"

// Arrays are copied during the call, so a test can still read them after the caller has freed its
// block. Reference counts are not kept: AddRef and Release return 1 and Release destroys nothing,
// which lets a test hold the object as a local variable.
struct RecordingBuilder final : IDirect3DRMMeshBuilder3 {
  struct Reserve {
    DWORD vertices, normals, faces;
  };
  // One entry per AddTriangles call, in call order, so the length of the list is the number of
  // pieces handed over.
  struct Triangles {
    DWORD flags, format;
    std::vector<PrimitiveVertex> records;
  };
  struct Faces {
    std::vector<D3DVECTOR> vertices;
    // The count alone is kept; the normals themselves are ignored.
    DWORD normalCount;
    std::vector<DWORD> faceData;
  };
  struct Normals {
    D3DVALUE crease;
    DWORD flags;
  };

  std::vector<Reserve> reserves;
  std::vector<Triangles> triangles;
  std::vector<Faces> faces;
  std::vector<Normals> normalRequests;
  std::vector<D3DVECTOR> scales;
  // What GetBox answers. A test sets it by hand: neither added geometry nor Scale changes it.
  D3DRMBOX box = {{0, 0, 0}, {0, 0, 0}};
  // Returned by AddFaces, AddTriangles and GenerateNormals, after the call has been recorded.
  // ReserveSpace, GetBox and Scale succeed whatever it holds.
  HRESULT addResult = D3DRM_OK;

  std::vector<PrimitiveVertex> allRecords() const {
    std::vector<PrimitiveVertex> all;
    for (const Triangles& call : triangles) all.insert(all.end(), call.records.begin(), call.records.end());
    return all;
  }

  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }

  HRESULT AddFaces(DWORD vertexCount, D3DVECTOR* vertices, DWORD normalCount, D3DVECTOR*, DWORD* faceData,
                   IDirect3DRMFaceArray**) override {
    Faces call{std::vector<D3DVECTOR>(vertices, vertices + vertexCount), normalCount, {}};
    // Each group is a count followed by that many indices, so a quad advances the pointer by 5
    // words. The zero that ends the list is copied before the loop stops; a list without it would
    // be read past its end.
    for (DWORD* word = faceData;; word += *word + 1) {
      call.faceData.insert(call.faceData.end(), word, word + *word + 1);
      if (*word == 0) break;
    }
    faces.push_back(call);
    return addResult;
  }
  HRESULT AddTriangles(DWORD flags, DWORD format, DWORD vertexCount, void* data) override {
    // The format is recorded but not consulted, so the data must be laid out as PrimitiveVertex
    // whatever the caller states.
    const PrimitiveVertex* records = static_cast<const PrimitiveVertex*>(data);
    triangles.push_back({flags, format, std::vector<PrimitiveVertex>(records, records + vertexCount)});
    return addResult;
  }
  HRESULT GenerateNormals(D3DVALUE crease, DWORD flags) override {
    normalRequests.push_back({crease, flags});
    return addResult;
  }
  HRESULT ReserveSpace(DWORD vertexCount, DWORD normalCount, DWORD faceCount) override {
    reserves.push_back({vertexCount, normalCount, faceCount});
    return D3DRM_OK;
  }
  HRESULT GetBox(D3DRMBOX* out) override {
    *out = box;
    return D3DRM_OK;
  }
  HRESULT Scale(D3DVALUE sx, D3DVALUE sy, D3DVALUE sz) override {
    scales.push_back({sx, sy, sz});
    return D3DRM_OK;
  }
  HRESULT SetColor(D3DCOLOR) override { return D3DRM_OK; }
  HRESULT SetColorRGB(D3DVALUE, D3DVALUE, D3DVALUE) override { return D3DRM_OK; }
  HRESULT SetTexture(IDirect3DRMTexture3*) override { return D3DRM_OK; }
  HRESULT SetMaterial(IDirect3DRMMaterial2*) override { return D3DRM_OK; }
  HRESULT SetQuality(D3DRMRENDERQUALITY) override { return D3DRM_OK; }
  D3DRMRENDERQUALITY GetQuality() override { return D3DRMRENDER_GOURAUD; }
  HRESULT SetPerspective(BOOL) override { return D3DRM_OK; }
  HRESULT CreateMesh(IDirect3DRMMesh** mesh) override {
    *mesh = nullptr;
    return D3DRMERR_NOTDONEYET;
  }
  // Counts records from AddTriangles; vertices from AddFaces are not included.
  int GetVertexCount() override { return static_cast<int>(allRecords().size()); }
  int GetFaceCount() override { return 0; }
  HRESULT GetVertices(DWORD, DWORD* count, D3DVECTOR*) override {
    *count = 0;
    return D3DRM_OK;
  }
  HRESULT GetNormals(DWORD, DWORD* count, D3DVECTOR*) override {
    *count = 0;
    return D3DRM_OK;
  }
  HRESULT GetTextureCoordinates(DWORD, D3DVALUE*, D3DVALUE*) override { return D3DRMERR_NOTDONEYET; }
};
