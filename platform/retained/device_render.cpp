// A viewport's Clear and Render: the frame walk, lighting and the hand-over to the
// rasterizer, which keeps everything in the device's tile bins until the device finishes
// the frame (or, for the hardware device, to the graphics card). The walk only notes the
// meshes; those not kept from the last Render are then transformed and lit on all
// workers, in runs of faces each into its own corners, and drawn in walk order: the
// software rasterizer sets up and bins a run's filled opaque faces on the thread that lit
// them, so a turning camera's frame crosses the workers once before the tile pass. Opaque
// faces go first as they are met; translucent ones are kept aside and go after,
// depth-tested but not depth-written (in scene order, or back to front with sorted
// transparency).
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <numeric>

#include "platform/core/workers.h"
#include "platform/retained/device.h"
#include "platform/retained/lighting.h"

namespace retained {

namespace {

raster::Rect rectOf(const Viewport& v) {
  return {static_cast<int>(v.x()), static_cast<int>(v.y()), static_cast<int>(v.width()),
          static_cast<int>(v.height())};
}

raster::Filter filterFor(D3DRMTEXTUREQUALITY quality) {
  switch (quality) {
    case D3DRMTEXTURE_NEAREST: return raster::Filter::Nearest;
    case D3DRMTEXTURE_LINEAR: return raster::Filter::Linear;
    case D3DRMTEXTURE_MIPNEAREST: return raster::Filter::MipNearest;
    case D3DRMTEXTURE_MIPLINEAR: return raster::Filter::MipLinear;
    case D3DRMTEXTURE_LINEARMIPNEAREST: return raster::Filter::LinearMipNearest;
    default: return raster::Filter::LinearMipLinear;  // SetTextureQuality refuses anything beyond
  }
}

// `Drawer` is the back end: raster::Rasterizer or gl::Renderer, its target and viewport set.
template <class Drawer>
class SceneRenderer {
 public:
  SceneRenderer(Viewport& viewport, Device& device, Drawer& drawer)
      : viewport_(viewport),
        device_(device),
        view_(viewport.viewMatrix()),
        raster_(drawer),
        lists_(device.renderLists()) {
    lists_.clear();
    LightSet& lights = lists_.lights;
    gatherLights(*viewport.camera()->root(), *viewport.camera(), device.GetRenderMode(), &lights);
    std::vector<float>& key = device.viewKey();
    key.clear();
    append(key, view_);
    append(key, {float(viewport.x()), float(viewport.y()), float(viewport.width()), float(viewport.height()),
                 viewport.field(), viewport.front(), viewport.back()});
    append(key, lights.ambient), append(key, lights.cameraPosition), append(key, lights.cameraForward);
    append(key, {lights.viewDependent ? 1.0f : 0.0f, device.ramp() ? 1.0f : 0.0f, float(device.GetShades())});
    for (const LightSet::Directional& d : lights.directional) append(key, d.toLight), append(key, d.color);
    device.litMeshes().beginPass(key);
  }

  void visit(Frame& frame) {
    const Matrix4 world = frame.world();
    for (const Ref<IUnknown>& held : frame.visuals()) {
      IUnknown* visual = held.get();
      if (Mesh* mesh = asMesh(visual)) {
        noteMesh(*mesh, world);
      } else if (const MeshBuilder* builder = asMeshBuilder(visual)) {
        lists_.draws.push_back({nullptr, builder, world, nullptr, false, nullptr});
      }
    }
    for (const Ref<Frame>& child : frame.children()) visit(*child);
  }

  void finish() {
    const std::vector<Draw>& draws = lists_.draws;
    for (std::size_t i = 0; i < draws.size();) {
      const Draw& d = draws[i];
      markVerticesStay(!d.builder);
      if (d.builder) {
        drawBuilder(*d.builder, d.world);
        ++i;
      } else if (d.same) {
        raster::Vertex* corners = d.lit->corners.data();
        std::uint64_t token = d.lit->firstToken;
        for (const MeshGroup& group : d.mesh->groups()) corners = drawGroup(group, corners, false, true, token++);
        ++i;
      } else {
        // The meshes lit anew that follow, all filled in runs or none.
        const bool inRuns = fillsInRuns(*d.mesh);
        std::size_t end = i + 1;
        while (end < draws.size() && draws[end].mesh && !draws[end].same && fillsInRuns(*draws[end].mesh) == inRuns)
          ++end;
        lightAndDraw(i, end, inRuns);
        i = end;
      }
    }
    lists_.order.resize(lists_.deferred.size());
    std::iota(lists_.order.begin(), lists_.order.end(), std::size_t{0});
    if (device_.GetRenderMode() & D3DRMRENDERMODE_SORTEDTRANSPARENCY)
      // Farthest first, in scene order where equally far (std::sort with the order as the
      // tie-break: std::stable_sort would allocate its buffer each Render).
      std::sort(lists_.order.begin(), lists_.order.end(), [&](std::size_t a, std::size_t b) {
        const float da = lists_.deferred[a].depth, db = lists_.deferred[b].depth;
        return da > db || (da == db && a < b);
      });
    markVerticesStay(true);
    int current = -1;
    std::uint64_t token = 0;
    bool kept = false;
    for (std::size_t k = 0; k < lists_.order.size();) {
      const Deferred& d = lists_.deferred[lists_.order[k]];
      if (d.state != current || d.token != token || d.faces || d.held >= 0) {
        endKeptFaces();
        token = 0, kept = false;
      }
      if (d.held >= 0) {
        if constexpr (kFillsInRuns) raster_.drawHeldRuns(lists_.heldRuns[static_cast<std::size_t>(d.held)]);
        ++k;
        continue;
      }
      if (d.faces) {
        k = drawDeferredRuns(k);
        current = -1;
        continue;
      }
      if (d.state != current) raster_.setState(lists_.states[static_cast<std::size_t>(d.state)]), current = d.state;
      if (d.token != token) token = d.token, kept = drawKeptFaces(token);
      ++k;
      if (kept) continue;
      markFacesNew(d.facesNew);
      raster_.drawPolygon(d.corners ? d.corners : lists_.pool.data() + d.first, identity(d.count), d.count);
    }
    endKeptFaces();
    markFacesNew(false);
    markVerticesStay(false);
  }

 private:
  using Draw = RenderLists::Draw;
  using Deferred = RenderLists::Deferred;
  // The software rasterizer sets up and bins faces in the runs that light them.
  static constexpr bool kFillsInRuns = requires(Drawer& drawer) { drawer.runState(); };

  // What transforming and lighting a run of faces needs for itself; each thread keeps its
  // own. A vertex is transformed, and lit for Gouraud, when the run first meets it.
  struct Scratch {
    std::vector<Vec3> worldPoints, worldNormals;
    std::vector<raster::Vertex> clip;
    std::vector<Color> lit;
    std::vector<std::uint64_t> placedStamp, litStamp;  // a thread's stamps never repeat
    std::uint64_t stamp = 0;
  };
  static Scratch& threadScratch() {
    thread_local Scratch scratch;
    return scratch;
  }

  // Faces lit anew here differ from the last Render's: the rasterizer need not look for them.
  void markFacesNew(bool facesNew) {
    if constexpr (requires { raster_.setFacesNew(facesNew); }) raster_.setFacesNew(facesNew);
  }

  // Faces the last Render drew under the same token, binned from what the rasterizer kept
  // of them; false: the caller draws them, and they are kept under the token.
  bool drawKeptFaces(std::uint64_t token) {
    if constexpr (requires { raster_.drawKeptFaces(token); }) return raster_.drawKeptFaces(token);
    return false;
  }
  void endKeptFaces() {
    if constexpr (requires { raster_.endKeptFaces(); }) raster_.endKeptFaces();
  }

  // The kept corners and the translucent faces' pool stay put until the Render ends (they
  // are set up at the latest when this is cleared); a builder's faces are lit one by one.
  void markVerticesStay(bool stay) {
    if constexpr (requires { raster_.setVerticesStay(stay); }) raster_.setVerticesStay(stay);
  }

  static void append(std::vector<float>& key, std::initializer_list<float> values) {
    key.insert(key.end(), values);
  }
  static void append(std::vector<float>& key, Vec3 v) { append(key, {v.x, v.y, v.z}); }
  static void append(std::vector<float>& key, const Matrix4& m) {
    for (const auto& row : m.m) key.insert(key.end(), std::begin(row), std::end(row));
  }

  SurfaceLook lookOf(const MeshGroup& group) const {
    SurfaceLook look;
    look.face = faceColor(group.color);
    look.material = group.material.get();
    look.lit = (group.quality & D3DRMLIGHT_MASK) == D3DRMLIGHT_ON;
    look.textured = static_cast<bool>(group.texture);
    look.ramp = device_.ramp();
    look.shades = group.texture ? group.texture->shades() : device_.GetShades();
    return look;
  }

  // A mesh whose corners the last Render lit from the same input takes them from there.
  void noteMesh(Mesh& mesh, const Matrix4& world) {
    std::vector<float>& key = lists_.meshKey;
    key.clear();
    append(key, world);
    for (const MeshGroup& group : mesh.groups()) {
      const SurfaceLook look = lookOf(group);
      append(key, {look.face.r, look.face.g, look.face.b, look.face.a, float(look.shades)});
      if (const Material* m = look.material) {
        append(key, m->emissive()), append(key, m->specular()), append(key, m->ambient());
        append(key, {m->power(), m->hasAmbient() ? 1.0f : 0.0f});
      }
    }
    bool same = false;
    LitMesh& lit = device_.litMeshes().next(mesh.stamp(), key, mesh.groups().size(), &same);
    lists_.draws.push_back({&mesh, nullptr, world, &lit, same, same ? nullptr : mesh.mappingToDraw()});
  }

  // Whether the rasterizer fills the mesh's opaque faces in the runs that light them: all
  // those faces are filled polygons.
  bool fillsInRuns(const Mesh& mesh) const {
    if (!kFillsInRuns) return false;
    for (const MeshGroup& group : mesh.groups())
      if (!translucent(lookOf(group)) && (group.quality & D3DRMFILL_MASK) != D3DRMFILL_SOLID) return false;
    return true;
  }

  // The new meshes draws[begin, end) transformed and lit on all workers, in runs of faces
  // of up to about kRunCorners corners, so a big mesh is not left to one thread. With
  // `inRuns`, each run's opaque faces are also set up and binned by the thread that lit
  // them, and so are its translucent ones where they can wait as runs, held back for their
  // turn after the opaque faces; the rest are drawn from their corners after.
  void lightAndDraw(std::size_t begin, std::size_t end, bool inRuns) {
    constexpr std::size_t kRunCorners = 256;
    // Translucent runs are set up in the same pass and held till their turn, unless faces
    // drawn one by one would have to go between them.
    bool holdsTranslucent = inRuns, anyTranslucent = false;
    for (std::size_t i = begin; i < end; ++i)
      for (const MeshGroup& group : lists_.draws[i].mesh->groups())
        if (translucent(lookOf(group))) anyTranslucent = true, holdsTranslucent = holdsTranslucent && waitsInRuns(group);
    lists_.lightRuns.clear();
    lists_.runStates.clear();
    for (std::size_t i = begin; i < end; ++i) {
      const Draw& d = lists_.draws[i];
      std::size_t corners = 0;
      for (const MeshGroup& group : d.mesh->groups()) corners += group.corners.size();
      d.lit->corners.resize(corners);
      raster::Vertex* out = d.lit->corners.data();
      for (const MeshGroup& group : d.mesh->groups()) {
        const std::uint32_t state = inRuns ? runStateOf(group, holdsTranslucent) : 0;
        const auto faces = static_cast<std::uint32_t>(group.faceFirst.size());
        for (std::uint32_t first = 0; first < faces;) {
          const std::uint32_t last = endOfRun(group, first, kRunCorners);
          lists_.lightRuns.push_back({&d, &group, first, last, out, state});
          out += (last < faces ? group.faceFirst[last] : group.corners.size()) - group.faceFirst[first];
          first = last;
        }
      }
    }
    auto light = [this](int r) {
      const RenderLists::LightRun& run = lists_.lightRuns[static_cast<std::size_t>(r)];
      lightFaces(threadScratch(), run.draw->mesh->vertices(), run.draw->mapping, run.draw->world, *run.group,
                 run.firstFace, run.endFace, run.corners);
    };
    const auto runs = static_cast<int>(lists_.lightRuns.size());
    if constexpr (kFillsInRuns) {
      if (inRuns) {
        lists_.faceRuns.clear();
        for (const RenderLists::LightRun& run : lists_.lightRuns)
          lists_.faceRuns.push_back({&lists_.runStates[run.state], run.corners,
                                     run.group->faceCount.data() + run.firstFace, run.endFace - run.firstFace,
                                     holdsTranslucent && translucent(lookOf(*run.group))});
        const raster::Rasterizer::HeldRuns held = raster_.drawFaceRuns(lists_.faceRuns.data(), runs, light);
        if (holdsTranslucent) {
          // Every group is drawn: the translucent ones wait as one entry for their turn.
          if (anyTranslucent) {
            lists_.heldRuns.push_back(held);
            Deferred waiting{nullptr, 0, 0, -1, 0.0f, true, nullptr, 0, 0};
            waiting.held = static_cast<int>(lists_.heldRuns.size()) - 1;
            lists_.deferred.push_back(waiting);
          }
          return;
        }
      }
    }
    if (!inRuns) core::parallelFor(runs, light);
    std::size_t run = 0;
    for (std::size_t i = begin; i < end; ++i) {
      const Draw& d = lists_.draws[i];
      raster::Vertex* corners = d.lit->corners.data();
      for (const MeshGroup& group : d.mesh->groups()) {
        const std::size_t groupRuns = run;
        while (run < lists_.lightRuns.size() && lists_.lightRuns[run].group == &group) ++run;
        if (!inRuns || (translucent(lookOf(group)) && !waitsInRuns(group))) {
          corners = drawGroup(group, corners, true, true, 0);
          continue;
        }
        corners += group.corners.size();
        if (!translucent(lookOf(group))) continue;
        lists_.states.push_back(stateOf(group));
        const int state = static_cast<int>(lists_.states.size()) - 1;
        for (std::size_t k = groupRuns; k < run; ++k) {
          const RenderLists::LightRun& r = lists_.lightRuns[k];
          lists_.deferred.push_back(
              {r.corners, 0, 0, state, 0.0f, true, group.faceCount.data() + r.firstFace, r.endFace - r.firstFace, 0});
        }
      }
    }
  }

  // Where the run of the group's faces from `first` on ends: as many as fit in `corners`
  // corners, one at least. The faces' corners follow each other, so faceFirst counts them.
  static std::uint32_t endOfRun(const MeshGroup& group, std::uint32_t first, std::size_t corners) {
    const std::size_t limit = group.faceFirst[first] + corners;
    if (group.corners.size() <= limit) return static_cast<std::uint32_t>(group.faceFirst.size());
    const auto over = std::upper_bound(group.faceFirst.begin() + first + 1, group.faceFirst.end(), limit);
    return std::max(first + 1, static_cast<std::uint32_t>(over - group.faceFirst.begin()) - 1);
  }

  // Whether the group's translucent faces, lit in runs, wait as those runs rather than face
  // by face: filled, and drawn in scene order.
  bool waitsInRuns(const MeshGroup& group) const {
    return kFillsInRuns && (group.quality & D3DRMFILL_MASK) == D3DRMFILL_SOLID &&
           !(device_.GetRenderMode() & D3DRMRENDERMODE_SORTEDTRANSPARENCY);
  }

  // The deferred runs of faces from order[k] on, up to the next single face, set up and
  // binned on all workers; returns where that face is in the order.
  std::size_t drawDeferredRuns(std::size_t k) {
    std::size_t end = k;
    while (end < lists_.order.size() && lists_.deferred[lists_.order[end]].faces) ++end;
    if constexpr (kFillsInRuns) {
      lists_.runStates.clear();
      lists_.faceRuns.clear();
      lists_.runStates.reserve(end - k);  // the runs point into it
      int current = -1;
      for (std::size_t i = k; i < end; ++i) {
        const Deferred& d = lists_.deferred[lists_.order[i]];
        if (d.state != current) {
          raster_.setState(lists_.states[static_cast<std::size_t>(d.state)]);
          lists_.runStates.push_back(raster_.runState());
          current = d.state;
        }
        lists_.faceRuns.push_back({&lists_.runStates.back(), d.corners, d.faceCounts, d.faces});
      }
      raster_.drawFaceRuns(lists_.faceRuns.data(), static_cast<int>(lists_.faceRuns.size()), [](int) {});
    }
    return end;
  }

  // Where the state the group's faces are filled with in runs is among the Render's run
  // states: translucent faces wait, so their runs only light unless they are `held`.
  std::uint32_t runStateOf(const MeshGroup& group, bool held) {
    if constexpr (kFillsInRuns) {
      if (translucent(lookOf(group)) && !held) {
        lists_.runStates.push_back({0, {}, false});
      } else {
        raster_.setState(stateOf(group));
        lists_.runStates.push_back(raster_.runState());
      }
    }
    return static_cast<std::uint32_t>(lists_.runStates.size() - 1);
  }

  const std::uint32_t* identity(int n) {
    std::vector<std::uint32_t>& identity = lists_.identity;
    while (static_cast<int>(identity.size()) < n) identity.push_back(static_cast<std::uint32_t>(identity.size()));
    return identity.data();
  }

  // A builder drawn as a visual: each corner its own vertex, one group per face, at the
  // lower of the builder's and the device's quality.
  void drawBuilder(const MeshBuilder& builder, const Matrix4& world) {
    std::vector<MeshVertex> vertices;
    std::vector<MeshGroup> groups;
    const auto& positions = builder.positions();
    const auto& normals = builder.normals();
    const auto& uvs = builder.texCoords();
    const D3DRMRENDERQUALITY quality = lowerQuality(builder.quality(), device_.GetQuality());
    for (const Face& face : builder.faces()) {
      MeshGroup g;
      g.color = face.color;
      g.texture = face.texture;
      g.material = face.material;
      g.quality = quality;
      g.faceFirst.push_back(0);
      g.faceCount.push_back(static_cast<std::uint32_t>(face.corners.size()));
      const Vec3 flat = faceNormal(positions, face);
      for (const Corner& c : face.corners) {
        MeshVertex v;
        v.position = positions[c.vertex];
        v.normal = c.normal != kNoNormal ? normalized(normals[c.normal]) : flat;
        v.uv = c.vertex < uvs.size() ? uvs[c.vertex] : TexCoord{};
        g.corners.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back(v);
      }
      groups.push_back(std::move(g));
    }
    for (const MeshGroup& group : groups) {
      lists_.face.resize(group.corners.size());
      lightFaces(threadScratch(), vertices, nullptr, world, group, 0,
                 static_cast<std::uint32_t>(group.faceFirst.size()), lists_.face.data());
      drawGroup(group, lists_.face.data(), false, false, 0);
    }
  }

  static bool flatShaded(const MeshGroup& group) { return (group.quality & D3DRMSHADE_MASK) == D3DRMSHADE_FLAT; }

  // The group's faces [first, end) of a mesh with `vertices` at `world`, transformed and
  // lit one after the other into `corners`; their uv from `mapping` unless it is null.
  void lightFaces(Scratch& scratch, const std::vector<MeshVertex>& vertices, const PendingMapping* mapping,
                  const Matrix4& world, const MeshGroup& group, std::uint32_t first, std::uint32_t end,
                  raster::Vertex* corners) const {
    const bool flat = flatShaded(group);
    const SurfaceLook look = lookOf(group);
    ++scratch.stamp;
    const std::size_t n = vertices.size();
    if (scratch.placedStamp.size() < n) {
      scratch.worldPoints.resize(n), scratch.worldNormals.resize(n), scratch.clip.resize(n);
      scratch.placedStamp.resize(n, 0), scratch.litStamp.resize(n, 0), scratch.lit.resize(n);
    }
    for (std::uint32_t k = first; k < end; ++k) {
      const int count = static_cast<int>(group.faceCount[k]);
      const std::uint32_t* ids = group.corners.data() + group.faceFirst[k];
      for (int i = 0; i < count; ++i) place(scratch, vertices[ids[i]], mapping, world, ids[i]);
      lightFace(scratch, ids, count, flat, look, corners);
      corners += count;
    }
  }

  // Vertex `id` into world and clip space, unless this run has already.
  void place(Scratch& scratch, const MeshVertex& vertex, const PendingMapping* mapping, const Matrix4& world,
             std::uint32_t id) const {
    if (scratch.placedStamp[id] == scratch.stamp) return;
    scratch.placedStamp[id] = scratch.stamp;
    const Vec3 p = transformPoint(vertex.position, world);
    scratch.worldPoints[id] = p;
    scratch.worldNormals[id] = normalized(transformDirection(vertex.normal, world));
    Vec4 c = viewport_.project(transformPoint(p, view_));
    const TexCoord uv = mapping ? mapping->uvOf(vertex) : vertex.uv;
    scratch.clip[id] = {c.x, c.y, c.z, c.w, 1, 1, 1, 1, uv.u, uv.v};
  }

  // Draws the group's faces from `corners`, one after the other; returns where the next
  // group's corners start. `facesNew`: they cannot be the last Render's. `cornersStay`: they
  // stay where they are till the Render's end, so translucent faces need no copies. `token`
  // (or 0) names these very corners: the faces under it are the last Render's.
  raster::Vertex* drawGroup(const MeshGroup& group, raster::Vertex* corners, bool facesNew, bool cornersStay,
                            std::uint64_t token) {
    const raster::State state = stateOf(group);
    const bool blended = state.blend;
    const bool sorted = device_.GetRenderMode() & D3DRMRENDERMODE_SORTEDTRANSPARENCY;

    int stateIndex = -1;
    if (blended) {
      lists_.states.push_back(state);
      stateIndex = static_cast<int>(lists_.states.size()) - 1;
    } else {
      raster_.setState(state);
    }

    if (!blended) {
      markFacesNew(facesNew);
      if (token && drawKeptFaces(token)) {
        endKeptFaces();
        markFacesNew(false);
        return corners + group.corners.size();
      }
    }
    for (std::size_t k = 0; k < group.faceFirst.size(); ++k) {
      const int count = static_cast<int>(group.faceCount[k]);
      raster::Vertex* face = corners;
      corners += count;
      if (blended) {
        float depth = 0;
        if (sorted) {
          for (int i = 0; i < count; ++i) depth += face[i].w;
          depth /= static_cast<float>(count);
        }
        const raster::Vertex* stays = cornersStay ? face : nullptr;
        // Sorted, the group's faces need not follow each other.
        lists_.deferred.push_back(
            {stays, lists_.pool.size(), count, stateIndex, depth, facesNew, nullptr, 0, sorted ? 0 : token});
        if (!cornersStay) lists_.pool.insert(lists_.pool.end(), face, face + count);
      } else {
        raster_.drawPolygon(face, identity(count), count);
      }
    }
    endKeptFaces();
    markFacesNew(false);
    return corners;
  }

  bool translucent(const SurfaceLook& look) const {
    return look.face.a < 1.0f && (device_.GetRenderMode() & D3DRMRENDERMODE_BLENDEDTRANSPARENCY);
  }

  // How the group's faces are drawn: translucent ones blended and not depth-written.
  raster::State stateOf(const MeshGroup& group) {
    const D3DRMRENDERQUALITY q = group.quality;
    const DWORD fill = q & D3DRMFILL_MASK;
    raster::State state;
    state.shade = flatShaded(group) ? raster::Shade::Flat : raster::Shade::Gouraud;
    state.fill = fill == D3DRMFILL_POINTS      ? raster::Fill::Points
                 : fill == D3DRMFILL_WIREFRAME ? raster::Fill::Wireframe
                                               : raster::Fill::Solid;
    state.cullBack = true;
    state.texture = group.texture ? &group.texture->mipChain() : nullptr;
    if (group.texture) device_.keepUntilDrawn(group.texture.get());
    state.filter = filterFor(device_.GetTextureQuality());
    state.dither = device_.dither();
    state.blend = translucent(lookOf(group));
    state.depthWrite = !state.blend;
    return state;
  }

  // The projected corners `ids` of one face with their colours, into `face`.
  void lightFace(Scratch& scratch, const std::uint32_t* ids, int count, bool flat, const SurfaceLook& look,
                 raster::Vertex* face) const {
    Color faceLit;
    if (flat) {
      Vec3 normal{}, centre{};
      const Vec3 p0 = scratch.worldPoints[ids[0]];
      for (int i = 0; i < count; ++i) centre = centre + scratch.worldPoints[ids[i]];
      for (int i = 1; i + 1 < count; ++i)
        normal = normal + cross(scratch.worldPoints[ids[i]] - p0, scratch.worldPoints[ids[i + 1]] - p0);
      const Vec3 mean = centre * (1.0f / static_cast<float>(count));
      faceLit = lightVertex(lists_.lights, look, mean, normalized(normal));
    }
    for (int i = 0; i < count; ++i) {
      const std::uint32_t id = ids[i];
      Color c = faceLit;
      if (!flat) {
        if (scratch.litStamp[id] != scratch.stamp) {
          scratch.lit[id] = lightVertex(lists_.lights, look, scratch.worldPoints[id], scratch.worldNormals[id]);
          scratch.litStamp[id] = scratch.stamp;
        }
        c = scratch.lit[id];
      }
      raster::Vertex v = scratch.clip[id];
      v.r = c.r, v.g = c.g, v.b = c.b, v.a = c.a;
      face[i] = v;
    }
  }

  Viewport& viewport_;
  Device& device_;
  Matrix4 view_;
  Drawer& raster_;
  RenderLists& lists_;  // the device's, emptied for each Render
};

template <class Drawer>
void renderScene(Viewport& viewport, Device& device, Frame& frame, Drawer& drawer) {
  SceneRenderer<Drawer> renderer(viewport, device, drawer);
  renderer.visit(frame);
  renderer.finish();
}

}  // namespace

HRESULT clearViewport(Viewport& viewport, DWORD flags) {
  Device* device = Device::from(viewport.device());
  if (!device) return D3DRMERR_BADDEVICE;
  RenderTarget target;
  if (!device->target(&target)) return D3DRM_OK;
  const raster::Rect rect = rectOf(viewport);
  const std::uint32_t background = viewport.camera()->root()->background() & 0xFFFFFFu;
  if (gl::Renderer* card = device->card()) {
    card->setTarget(target.cardColor, target.cardDepth);
    if (flags & D3DRMCLEAR_TARGET) card->clearColor(rect, background);
    if (flags & D3DRMCLEAR_ZBUFFER) card->clearDepth(rect);
    return D3DRM_OK;
  }
  raster::TileBins& bins = device->drawInto(target);
  if (flags & D3DRMCLEAR_TARGET) bins.clearColor(rect, background);
  if (flags & D3DRMCLEAR_ZBUFFER) bins.clearDepth(rect);
  return D3DRM_OK;
}

HRESULT renderViewport(Viewport& viewport, Frame& frame) {
  Device* device = Device::from(viewport.device());
  if (!device) return D3DRMERR_BADDEVICE;
  RenderTarget target;
  if (!device->target(&target)) return D3DRM_OK;
  if (gl::Renderer* card = device->card()) {
    card->setTarget(target.cardColor, target.cardDepth);
    card->setViewport(rectOf(viewport));
    renderScene(viewport, *device, frame, *card);
    card->finish();
    return D3DRM_OK;
  }
  device->setupMemo().beginPass();
  raster::Rasterizer rasterizer(&device->drawInto(target), &device->setupMemo(), &device->setupBatch());
  rasterizer.setTarget(target.color, target.depth.bits ? &target.depth : nullptr);
  rasterizer.setViewport(rectOf(viewport));
  renderScene(viewport, *device, frame, rasterizer);
  return D3DRM_OK;
}

// The whole frame is drawn at the device's Update, so there is nothing to mark.
HRESULT forceUpdateViewport(Viewport&, DWORD, DWORD, DWORD, DWORD) { return D3DRM_OK; }

}  // namespace retained
