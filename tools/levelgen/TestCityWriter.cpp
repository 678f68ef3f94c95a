#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/CementCreateWriter.h"
#include "tools/levelgen/ControllerItemsWriter.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "audio/nodes/PMovieBehaviour.h"
#include "editor/PCementCamera.h"
#include "editor/PCementCursor.h"
#include "editor/PCementDefs.h"
#include "editor/PCementLevel.h"
#include "editor/PCementHistory.h"
#include "editor/PCementTools.h"
#include "audio/nodes/PSoundBehaviours.h"
#include "engine/PNodeFactory.h"
#include "gamemodule/PLevelLocation.h"
#include "physics/level/PPxForceField.h"
#include "scene/chars/POCharRef.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "game/world/PDayCycle.h"
#include "gamemodule/PCharacterBehaviours.h"
#include "gamemodule/PMenuCharacter.h"
#include "game/campaign/PMenuMissionBriefing.h"
#include "game/campaign/PMenuMissionEndDialog.h"
#include "game/campaign/PMenuMissionOptions.h"
#include "game/campaign/PMenuMissionResults.h"
#include "game/campaign/PMenuMissionSelection.h"
#include "game/campaign/PMenuPointsHUD.h"
#include "game/frontend/PCoinRadar.h"
#include "game/frontend/PContextHUD.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PItemHighlighter.h"
#include "game/frontend/PMenuPlaceItemsHUD.h"
#include "game/world/PPlaceItemsGameplay.h"
#include "game/campaign/POstrelRecords.h"
#include "game/campaign/PRoutePointsEvent.h"
#include "game/world/PActionItem.h"
#include "game/world/PItemControllers.h"
#include "game/world/PDrops.h"
#include "game/world/PAttributeSetterFloatByCharRefIndex.h"
#include "game/world/PHazards.h"
#include "game/world/PBehaviourItem.h"
#include "game/world/PItem.h"
#include "game/world/PStreetHelpers.h"
#include "game/world/POstrelCamera.h"
#include "game/world/POstrelCharacters.h"
#include "game/world/POstrelCursor.h"
#include "game/world/POstrelInventory.h"
#include "game/world/PUFOCharacter.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/PPxModelController.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/queues/PShaderParam.h"
#include "physics/level/PPxJoint.h"
#include "physics/vehicles/PPathDriver.h"
#include "physics/vehicles/PPxVehicle.h"
#include "physics/vehicles/PPxWheel.h"
#include "physics/vehicles/PVehiclePath.h"
#include "scene/curves/PCurve.h"
#include "scene/nodes/PProxymitySensor.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "render/stream/PStream.h"
#include "engine/PRouteEvent.h"
#include "engine/PXmlNodes.h"
#include "render/device/DeviceTexture.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMaterial.h"
#include "render/rw/RpMorphTarget.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RpWorldSector.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"
#include "tools/levelgen/FrontEndWriter.h"
#include "tools/levelgen/ItemHudsWriter.h"
#include "tools/levelgen/WriterKit.h"
#include "anim/play/PAniPlayer.h"
#include "ui/menu/PMenuItemGridScroller.h"
#include "anim/play/PFullInstanceAni.h"
#include "scene/import/PTokenWriter.h"
#include "scene/entities/PEntity.h"
#include "scene/level/PLayer.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/CityFeatures.h"
#include "tools/levelgen/CityWriterParts.h"
#include "tools/levelgen/PedestrianWriter.h"
#include "tools/levelgen/DayCycleWriter.h"
#include "tools/levelgen/StreetLifeWriter.h"
#include "tools/levelgen/CityPlan.h"
#include "tools/levelgen/MissionMenusWriter.h"
#include "tools/levelgen/SurvivalScreensWriter.h"
#include "ui/menu/PMenuCursor.h"
#include "ui/menu/PMenuItem.h"
#include "ui/menu/PMenuItemButton.h"
#include "ui/menu/PMenuItemRadio.h"
#include "ui/menu/PMenuItemSlider.h"
#include "ui/menu/PMenuItemStyle.h"
#include "tools/levelgen/CityTextures.h"

namespace citygen {

namespace {

bool Failed(const std::string& path) {
  std::fprintf(stderr, "levelgen: cannot write '%s'\n", path.c_str());
  return false;
}

bool WriteBytes(const std::string& path, const void* data, size_t size) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(static_cast<const char*>(data), std::streamsize(size));
  file.close();
  return file.good() ? true : Failed(path);
}

// The object's record as its own writer writes it, into a file.
bool SaveRecord(const std::string& path, const RwObject& object) {
  RwMemoryBlock block;
  RwStream* stream = RwStream::Open(RwStream::kKindMemory, RwStream::kModeWrite, &block);
  const bool written = stream != nullptr && object.StreamWrite(stream);
  RwStream::Close(stream);
  const bool ok = written && WriteBytes(path, block.data, block.size);
  RwMemoryStream::Free(block);
  return ok || Failed(path);
}

// A texture dictionary of named pictures, each kept as its DXT1 file.
class DictionaryBuilder {
 public:
  DictionaryBuilder() : m_dictionary(RwTexDictionary::Create()) {}
  ~DictionaryBuilder() { RwTexDictionary::Destroy(m_dictionary); }
  DictionaryBuilder(const DictionaryBuilder&) = delete;
  DictionaryBuilder& operator=(const DictionaryBuilder&) = delete;

  void Add(const char* name, const SImage& image) {
    m_files.push_back(MakeDXT1File(image));
    tagITEXINFO& record = m_records.emplace_back();
    record.fileCopy = m_files.back().data();
    record.bytes = int(m_files.back().size());
    RwTexture* texture = RwTexture::Create();
    texture->SetName(name);
    RwTexture::SetDeviceTexture(texture, &record);
    RwTexDictionary::AddTexture(m_dictionary, texture);
    RwTexture::Release(texture);
  }
  bool Save(const std::string& path) const { return SaveRecord(path, *m_dictionary); }

 private:
  RwTexDictionary* m_dictionary;
  // Device records with no device behind them: releasing a texture leaves them alone.
  std::deque<std::vector<uint8_t>> m_files;
  std::deque<tagITEXINFO> m_records;
};

// A material of that name whose base texture is named so (resolved through the dictionaries
// when read).
RpMaterial* TexturedMaterial(const std::string& textureName, const std::string& name = "") {
  RpMaterial* material = RpMaterial::Create();
  material->SetName(name.c_str());
  RwTexture* texture = RwTexture::Create();
  texture->SetName(textureName.c_str());
  RpMaterial::SetTexture(material, texture);
  RwTexture::Release(texture);
  return material;
}

// Vertices and triangles of a mesh under construction: position, normal, texture set 1.
struct SMesh {
  std::vector<float> positions, normals, uvs;
  std::vector<RpTriangle> triangles;

  // A quad of corners a, b, c, d (a-b and c-d along its u edges, a-c along v), facing normal,
  // with uv (0, v0) at a and (u, v) at d, on material.
  void Quad(const PVec3& a, const PVec3& b, const PVec3& c, const PVec3& d, const PVec3& normal,
            float u, float v, uint16_t material, float v0 = 0.0f) {
    const auto base = uint16_t(positions.size() / 3);
    const PVec3 corners[4] = {a, b, c, d};
    const float st[4][2] = {{0, v0}, {u, v0}, {0, v}, {u, v}};
    for (int k = 0; k < 4; ++k) {
      positions.insert(positions.end(), {corners[k].x, corners[k].y, corners[k].z});
      normals.insert(normals.end(), {normal.x, normal.y, normal.z});
      uvs.insert(uvs.end(), {st[k][0], st[k][1]});
    }
    // A triangle (p, q, r) faces (q - p) x (r - p); wind both so that they face the normal.
    PVec3 e1{c.x - a.x, c.y - a.y, c.z - a.z};
    PVec3 e2{b.x - a.x, b.y - a.y, b.z - a.z};
    const PVec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const bool forward = n.x * normal.x + n.y * normal.y + n.z * normal.z > 0.0f;
    auto tri = [&](int p, int q, int r) {
      triangles.push_back(RpTriangle{{uint16_t(base + p), uint16_t(base + (forward ? q : r)),
                                      uint16_t(base + (forward ? r : q))},
                                     material});
    };
    tri(0, 2, 1);
    tri(1, 2, 3);
  }

  int VertexCount() const { return int(positions.size() / 3); }

  // Copies the mesh into a geometry made for it; false when none could be made.
  bool Fill(RpGeometry* geometry) const {
    if (geometry == nullptr) {
      return false;
    }
    RpMorphTarget* target = geometry->GetMorphTarget(0);
    std::copy(positions.begin(), positions.end(), target->GetVertices());
    std::copy(normals.begin(), normals.end(), target->GetNormals());
    std::copy(uvs.begin(), uvs.end(), target->GetTexCoords(1));
    std::copy(triangles.begin(), triangles.end(), geometry->GetTriangles());
    target->CalcBoundingSphere();
    return true;
  }
};

constexpr uint32_t kMeshFlags = kGeometryPositions | kGeometryTextured | kGeometryNormals;
// Models lit by the scene's lights; the sky dome is not.
constexpr uint32_t kGeometryLit = 0x20;
constexpr uint32_t kLitModelFlags = kMeshFlags | kGeometryLit;
const PVec3 kUp{0.0f, 1.0f, 0.0f};

// World materials by index.
enum : uint16_t { kMatAsphalt, kMatStreetAlongX, kMatStreetAlongZ, kMatGrass, kMatCount };

// The ground of one cell added to mesh, with material[kind] of the world material kinds:
// streets carry their lines along their length, one texture tile per street width; blocks
// and crossings repeat every 8 metres.
void AddCell(SMesh& mesh, const SCell& cell, const uint16_t (&material)[kMatCount]) {
  const PVec3 a{cell.x0, 0, cell.z0};
  const PVec3 bx{cell.x1, 0, cell.z0};
  const PVec3 cz{cell.x0, 0, cell.z1};
  const PVec3 d{cell.x1, 0, cell.z1};
  const float sx = cell.x1 - cell.x0;
  const float sz = cell.z1 - cell.z0;
  switch (cell.kind) {
    case ECellKind::kStreetAlongZ:
      // u across the street (x), v along it.
      mesh.Quad(a, bx, cz, d, kUp, 1.0f, sz / kStreetWidth, material[kMatStreetAlongZ]);
      break;
    case ECellKind::kStreetAlongX:
      // u across the street (z), v along it (x).
      mesh.Quad(a, cz, bx, d, kUp, 1.0f, sx / kStreetWidth, material[kMatStreetAlongX]);
      break;
    case ECellKind::kCrossing:
      mesh.Quad(a, bx, cz, d, kUp, sx / 8.0f, sz / 8.0f, material[kMatAsphalt]);
      break;
    case ECellKind::kBlock:
      mesh.Quad(a, bx, cz, d, kUp, sx / 8.0f, sz / 8.0f, material[kMatGrass]);
      break;
  }
}

// A sector of the world showing mesh.
void AddSector(RpWorld* world, const SMesh& mesh) {
  RpWorldSector* sector = RpWorldSector::Create();
  RpWorldSector::CreateGeometry(sector, mesh.VertexCount(), int32_t(mesh.triangles.size()),
                                kMeshFlags | kGeometryWorldSector);
  mesh.Fill(RpWorldSector::GetGeometry(sector));
  *RpWorldSector::GetBoundingBox(sector) = RpWorldSector::CalcBoundingBox(sector);
  RpWorld::AddWorldSector(world, sector);
  RpWorldSector::Release(sector);
}

// The ground world: one sector per cell, the four ground materials; the collision world is
// the same ground with the collision word set.
RpWorld* GroundWorld(bool collision) {
  const float size = GetCitySize();
  const RwBBox box{PVec3{size, 1.0f, size}, PVec3{0.0f, -1.0f, 0.0f}};
  RpWorld* world = RpWorld::Create(&box);
  for (const SCell& cell : GetCells()) {
    static constexpr uint16_t kWorldMaterials[kMatCount] = {kMatAsphalt, kMatStreetAlongX,
                                                            kMatStreetAlongZ, kMatGrass};
    SMesh mesh;
    AddCell(mesh, cell, kWorldMaterials);
    AddSector(world, mesh);
  }
  const char* const textures[kMatCount] = {kTextureAsphalt, kTextureStreet, kTextureStreet,
                                           kTextureGrass};
  for (const char* texture : textures) {
    RpMaterial* material = TexturedMaterial(texture);
    RpWorld::AddMaterial(world, material);
    RpMaterial::Release(material);
  }
  if (collision) {
    RpWorld::SetCollision(world);
  }
  return world;
}

// A model material: its name and the name of its base texture.
struct SModelMaterial {
  std::string name, texture;
};

// A model: one atomic "<name>Shape" on the clump's root frame "<name>", with those materials
// in mesh material order; the character makes a shape of that class for it.
// With a part name the atomic hangs from a child frame of that name at partOffset instead.
// The physics body of a model: its part frame becomes a physics actor ("PPxActor") whose own
// collision shape is the model's mesh, with these int attributes given as the frame's user
// data (shape kind, static flag) and these float attributes likewise.
struct SModelBody {
  bool present = false;
  std::vector<std::pair<const char*, int32_t>> ints;
  std::vector<std::pair<const char*, float>> floats;
};

// One more atomic of a model beside its main one: on its own frame under the root, of the
// main atomic's class and mesh, in the one material of that index; named frame + "Shape".
struct SModelSibling {
  const char* frame;
  int material;
};

// The mesh in the materials, as an atomic of that name and class on the frame.
void AddModelAtomic(const SMesh& mesh, uint32_t flags, const std::vector<SModelMaterial>& materials,
                    const std::string& atomicName, const char* shapeClass, RwFrame* frame) {
  RpGeometry* geometry =
      RpGeometry::Create(mesh.VertexCount(), int32_t(mesh.triangles.size()), flags);
  mesh.Fill(geometry);
  for (const SModelMaterial& m : materials) {
    RpMaterial* material = TexturedMaterial(m.texture, m.name);
    geometry->AddMaterial(material, -1);
    RpMaterial::Release(material);
  }
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName(atomicName.c_str());
  atomic->SetTypeName(shapeClass);
  RpAtomic::SetGeometry(atomic, geometry);
  RwShape::SetFrame(atomic, frame);
  RpGeometry::Release(geometry);
}

RpClump* ModelClump(const std::string& name, const SMesh& mesh, uint32_t flags,
                    const std::vector<SModelMaterial>& materials, const char* shapeClass,
                    const char* part = nullptr, const PVec3& partOffset = PVec3{0.0f, 0.0f, 0.0f},
                    int partKind = -1, const SModelBody& body = {},
                    const std::vector<SModelSibling>& siblings = {},
                    const PVec3& partScale = PVec3{0.0f, 0.0f, 0.0f}) {
  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  root->SetName(name.c_str());
  RpClump::SetFrame(clump, root);
  RwFrame* holder = root;
  if (part != nullptr) {
    holder = RwFrame::Create();
    holder->SetName(part);
    holder->GetModelling().GetPos() = partOffset;
    holder->SetPluginType(partKind);
    RwFrame::AddChild(root, holder);
    if (partScale.x != 0.0f) {
      // The part object's base scale.
      const int index =
          RwFrame::AddUserDataArray(holder, "scale", RpUserDataArray::kFormatFloat, 3);
      RpUserDataArray* scale = RwFrame::GetUserDataArray(holder, index);
      RpUserDataArray::SetFloat(scale, 0, partScale.x);
      RpUserDataArray::SetFloat(scale, 1, partScale.y);
      RpUserDataArray::SetFloat(scale, 2, partScale.z);
    }
    if (body.present) {
      holder->SetTypeName("PPxActor");
      for (const auto& [attribute, value] : body.ints) {
        const int index =
            RwFrame::AddUserDataArray(holder, attribute, RpUserDataArray::kFormatInt, 1);
        RpUserDataArray::SetInt(RwFrame::GetUserDataArray(holder, index), 0, value);
      }
      for (const auto& [attribute, value] : body.floats) {
        const int index =
            RwFrame::AddUserDataArray(holder, attribute, RpUserDataArray::kFormatFloat, 1);
        RpUserDataArray::SetFloat(RwFrame::GetUserDataArray(holder, index), 0, value);
      }
      shapeClass = "PxShape";
    }
  }
  // The siblings' materials are theirs alone.
  std::vector<SModelMaterial> own;
  for (std::size_t i = 0; i < materials.size(); ++i) {
    bool taken = false;
    for (const SModelSibling& sibling : siblings) {
      taken = taken || std::size_t(sibling.material) == i;
    }
    if (!taken) {
      own.push_back(materials[i]);
    }
  }
  AddModelAtomic(mesh, flags, own, name + "Shape", shapeClass, holder);
  for (const SModelSibling& sibling : siblings) {
    RwFrame* frame = RwFrame::Create();
    frame->SetName(sibling.frame);
    RwFrame::AddChild(root, frame);
    AddModelAtomic(mesh, flags, {materials[std::size_t(sibling.material)]},
                   std::string(sibling.frame) + "Shape", shapeClass, frame);
  }
  return clump;
}

// A building's facade (one texture tile per 8 m across and per two 4 m floors up) on its
// four walls, and its flat roof.
SMesh BuildingMesh(const SBuilding& b) {
  SMesh mesh;
  const float x = b.halfX;
  const float z = b.halfZ;
  const float h = b.height;
  const float uX = 2.0f * x / 8.0f;
  const float uZ = 2.0f * z / 8.0f;
  const float v = h / 8.0f;
  enum : uint16_t { kFacade, kRoof };
  // Walls facing -z, +x, +z, -x, each from its lower left as seen from outside.
  mesh.Quad({-x, 0, -z}, {x, 0, -z}, {-x, h, -z}, {x, h, -z}, {0, 0, -1}, uX, v, kFacade);
  mesh.Quad({x, 0, -z}, {x, 0, z}, {x, h, -z}, {x, h, z}, {1, 0, 0}, uZ, v, kFacade);
  mesh.Quad({x, 0, z}, {-x, 0, z}, {x, h, z}, {-x, h, z}, {0, 0, 1}, uX, v, kFacade);
  mesh.Quad({-x, 0, z}, {-x, 0, -z}, {-x, h, z}, {-x, h, -z}, {-1, 0, 0}, uZ, v, kFacade);
  mesh.Quad({-x, h, -z}, {x, h, -z}, {-x, h, z}, {x, h, z}, kUp, uX, uZ, kRoof);
  return mesh;
}

// The mesh moved down by dy: a body's box is centred on its object's origin, so a model
// standing on the ground is centred on its origin and its char ref is raised by as much.
SMesh Lowered(SMesh mesh, float dy) {
  for (std::size_t i = 1; i < mesh.positions.size(); i += 3) {
    mesh.positions[i] -= dy;
  }
  return mesh;
}

// The loose crates in the park, resting on the ground (one on another), for the player to
// knock over.
constexpr float kCrateHalf = 0.5f;
std::vector<PVec3> GetCratePositions() {
  const PVec3 park = GetSignPosition();
  return {PVec3{park.x + 6.0f, kCrateHalf, park.z + 3.0f},
          PVec3{park.x + 6.0f, 3 * kCrateHalf, park.z + 3.0f},
          PVec3{park.x - 5.0f, kCrateHalf, park.z - 4.0f},
          PVec3{park.x + 2.0f, kCrateHalf, park.z - 6.0f}};
}

// The ground of every cell in one mesh, in the city's own coordinates.
SMesh GroundMesh() {
  enum : uint16_t { kAsphalt, kLines, kGrass };
  static constexpr uint16_t kModelMaterials[kMatCount] = {kAsphalt, kLines, kLines, kGrass};
  SMesh mesh;
  for (const SCell& cell : GetCells()) {
    AddCell(mesh, cell, kModelMaterials);
  }
  return mesh;
}

// The inside of a box over the city: four walls with the sky's gradient from the top down to
// the horizon, and the top in the deep blue of the gradient's first rows. Faces turn inwards.
SMesh SkyMesh() {
  SMesh mesh;
  const float s = kSkyHalfSize;
  const float h = kSkyHeight;
  const float y0 = -10.0f;
  // Corners from the top, so that v runs from the top of the picture to its bottom.
  mesh.Quad({-s, h, s}, {s, h, s}, {-s, y0, s}, {s, y0, s}, {0, 0, -1}, 1, 1, 0);
  mesh.Quad({s, h, s}, {s, h, -s}, {s, y0, s}, {s, y0, -s}, {-1, 0, 0}, 1, 1, 0);
  mesh.Quad({s, h, -s}, {-s, h, -s}, {s, y0, -s}, {-s, y0, -s}, {0, 0, 1}, 1, 1, 0);
  mesh.Quad({-s, h, -s}, {-s, h, s}, {-s, y0, -s}, {-s, y0, s}, {1, 0, 0}, 1, 1, 0);
  mesh.Quad({-s, h, -s}, {s, h, -s}, {-s, h, s}, {s, h, s}, {0, -1, 0}, 1, 0.02f, 0);
  // The floor in the haze of the horizon, below the city's ground.
  mesh.Quad({-s, y0, -s}, {s, y0, -s}, {-s, y0, s}, {s, y0, s}, kUp, 1, 0.99f, 0, 0.97f);
  return mesh;
}

// What a model's scene file holds beyond its materials (its animation statements).
using SceneExtras = void (*)(PTokenWriter& w);

// A model's scene file: one material statement per model material, with its texture file,
// then the extras.
bool WriteModelSceneFile(const std::string& path, const std::vector<SModelMaterial>& materials,
                         SceneExtras extras = nullptr) {
  PTokenWriter w;
  for (const SModelMaterial& m : materials) {
    w.Begin("Material", m.name.c_str());
    w.Field("diffuseColor").Vec3(1.0f, 1.0f, 1.0f);
    w.Field("ambientColor").Vec3(1.0f, 1.0f, 1.0f);
    w.Field("texture").Begin("TextureSet", (m.name + "TextureSet").c_str());
    w.Field("texture").Begin("Texture", (m.name + "Texture").c_str());
    w.Field("file").String((m.texture + ".dds").c_str());
    w.End();
    w.End();
    w.End();
  }
  if (extras != nullptr) {
    extras(w);
  }
  return w.Save(path.c_str()) || Failed(path);
}

// A textured picture of a model's dictionary.
struct SModelTexture {
  std::string name;
  SImage image;
};

// "characters/<name>.dfx", its scene file "<name>.prc" and its textures twice: in
// "<name>_textures.dic" for a char ref that loads the model's own dictionary, and as loose
// files in "characters/textures/", where the character texture search finds them for a char
// ref that leaves textures to the dictionaries.
// A model's shape class, the part frame its atomic hangs from, and its scene file's extras.
struct SModelPart {
  const char* shapeClass = "Mesh";
  const char* frame = nullptr;
  PVec3 offset{0.0f, 0.0f, 0.0f};
  SceneExtras extras = nullptr;
  // The scene files' object kind of the part frame (6 a billboard); -1 a plain object.
  int frameKind = -1;
  SModelBody body = {};
  std::vector<SModelSibling> siblings = {};
  // The part object's base scale; none while x is 0.
  PVec3 scale{0.0f, 0.0f, 0.0f};
};

// Saves the clump as the model "<name>" (releasing it), with its scene file and its textures.
bool SaveModel(const std::string& folder, const std::string& name, RpClump* clump,
               const std::vector<SModelMaterial>& materials,
               const std::vector<SModelTexture>& textures, SceneExtras extras = nullptr) {
  const std::string base = folder + "characters/" + name;
  bool ok = SaveRecord(base + ".dfx", *clump);
  RpClump::Release(clump);
  ok = WriteModelSceneFile(base + ".prc", materials, extras) && ok;
  DictionaryBuilder dictionary;
  for (const SModelTexture& texture : textures) {
    dictionary.Add(texture.name.c_str(), texture.image);
    const std::vector<uint8_t> file = MakeDXT1File(texture.image);
    ok = WriteBytes(folder + "characters/textures/" + texture.name + ".dds", file.data(),
                    file.size()) &&
         ok;
  }
  return dictionary.Save(base + "_textures.dic") && ok;
}

bool WriteModel(const std::string& folder, const std::string& name, const SMesh& mesh,
                uint32_t flags, const std::vector<SModelMaterial>& materials,
                const std::vector<SModelTexture>& textures, const SModelPart& part = {}) {
  RpClump* clump = ModelClump(name, mesh, flags, materials, part.shapeClass, part.frame,
                              part.offset, part.frameKind, part.body, part.siblings, part.scale);
  return SaveModel(folder, name, clump, materials, textures, part.extras);
}

// One frame of a model of several parts: its parent (an earlier part, -1 the root frame),
// the class its object takes ("" a plain object), where it sits in its parent, and the mesh
// of its atomic (none without). A "PPxActor" part's mesh is its collision shape; its ints
// and floats are the frame's user data.
struct SFramePart {
  const char* name;
  int parent;
  const char* typeName;
  PVec3 offset;
  std::optional<SMesh> mesh;
  std::vector<std::pair<const char*, int32_t>> ints = {};
  std::vector<std::pair<const char*, float>> floats = {};
  // The atomic's shape class; null: a mesh (a body's shape for a physics actor).
  const char* shapeClass = nullptr;
};

RpClump* PartsClump(const std::string& name, const std::vector<SFramePart>& parts, uint32_t flags,
                    const std::vector<SModelMaterial>& materials) {
  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  root->SetName(name.c_str());
  RpClump::SetFrame(clump, root);
  std::vector<RwFrame*> frames;
  for (const SFramePart& part : parts) {
    RwFrame* frame = RwFrame::Create();
    frame->SetName(part.name);
    frame->GetModelling().GetPos() = part.offset;
    RwFrame::AddChild(part.parent < 0 ? root : frames[std::size_t(part.parent)], frame);
    frames.push_back(frame);
    const bool actor = std::strcmp(part.typeName, "PPxActor") == 0;
    if (part.typeName[0] != '\0') {
      frame->SetTypeName(part.typeName);
    }
    for (const auto& [attribute, value] : part.ints) {
      const int index = RwFrame::AddUserDataArray(frame, attribute, RpUserDataArray::kFormatInt, 1);
      RpUserDataArray::SetInt(RwFrame::GetUserDataArray(frame, index), 0, value);
    }
    for (const auto& [attribute, value] : part.floats) {
      const int index =
          RwFrame::AddUserDataArray(frame, attribute, RpUserDataArray::kFormatFloat, 1);
      RpUserDataArray::SetFloat(RwFrame::GetUserDataArray(frame, index), 0, value);
    }
    if (!part.mesh) {
      continue;
    }
    RpGeometry* geometry =
        RpGeometry::Create(part.mesh->VertexCount(), int32_t(part.mesh->triangles.size()), flags);
    part.mesh->Fill(geometry);
    for (const SModelMaterial& m : materials) {
      RpMaterial* material = TexturedMaterial(m.texture, m.name);
      geometry->AddMaterial(material, -1);
      RpMaterial::Release(material);
    }
    RpAtomic* atomic = RpAtomic::Create();
    atomic->SetName((std::string(part.name) + "Shape").c_str());
    atomic->SetTypeName(part.shapeClass != nullptr ? part.shapeClass : actor ? "PxShape" : "Mesh");
    RpAtomic::SetGeometry(atomic, geometry);
    RwShape::SetFrame(atomic, frame);
    RpGeometry::Release(geometry);
  }
  return clump;
}

// A box mesh of the half extents centred on its origin (walls in the first material, the top
// in the second).
SMesh CentredBox(float halfX, float halfY, float halfZ) {
  return Lowered(BuildingMesh(SBuilding{"box", PVec3{0, 0, 0}, halfX, halfZ, 2 * halfY, {}}),
                 halfY);
}

// The controller "aniControl" with one clip of those frames (at 30 per second), and one
// channel turning the target about the axis from 0 to angle over the clip, in evenly spaced
// keys.
void WriteTurnAnimation(PTokenWriter& w, const char* clip, float frames, const char* channel,
                        const char* target, const PVec3& axis, float angle, int keys) {
  w.Begin("AniBlock", "aniControl");
  w.Field("clips").Int(1);
  w.String(clip).Float(0.0f).Float(frames).Float(30.0f);
  w.End();
  w.Begin("AniChannel", channel);
  w.Field("anim").Begin("AniQuat");
  w.Field("keys").Int(keys);
  for (int i = 0; i < keys; ++i) {
    w.Float(frames * float(i) / float(keys - 1));
  }
  w.Field("values").Int(keys);
  for (int i = 0; i < keys; ++i) {
    w.Rotation(axis, angle * float(i) / float(keys - 1));
  }
  w.End();
  w.Field("target").String(target);
  w.Field("targetAttr").String("Rotation");
  w.Field("aniControl").String("aniControl");
  w.End();
}

// A turn of a target over one clip of the controller "aniControl".
struct STurnClip {
  const char* clip;
  float start, end;  // frames, 30 per second
  const char* channel;
  const char* target;
};

// The controller "aniControl" with the clips, each turning its target a full turn about y.
void WriteTurnClips(PTokenWriter& w, std::initializer_list<STurnClip> clips) {
  w.Begin("AniBlock", "aniControl");
  w.Field("clips").Int(int(clips.size()));
  for (const STurnClip& clip : clips) {
    w.String(clip.clip).Float(clip.start).Float(clip.end).Float(30.0f);
  }
  w.End();
  constexpr int kKeys = 5;
  for (const STurnClip& clip : clips) {
    w.Begin("AniChannel", clip.channel);
    w.Field("anim").Begin("AniQuat");
    w.Field("keys").Int(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      w.Float(clip.start + (clip.end - clip.start) * float(i) / float(kKeys - 1));
    }
    w.Field("values").Int(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      w.Rotation(PVec3{0.0f, 1.0f, 0.0f}, 6.2831855f * float(i) / float(kKeys - 1));
    }
    w.End();
    w.Field("target").String(clip.target);
    w.Field("targetAttr").String("Rotation");
    w.Field("aniControl").String("aniControl");
    w.End();
  }
}

// The sign's animation: the clip "spin" turning the panel a full turn about y in quarter-turn
// keys.
void WriteSignAnimation(PTokenWriter& w) {
  WriteTurnAnimation(w, kSignClip, kSignClipFrames, "signSpin", kSignPanel, PVec3{0.0f, 1.0f, 0.0f},
                     2.0f * 3.14159265f, 5);
}

bool SaveDocument(TiXmlDocument& document, const std::string& path);

// A model's companion "characters/<model>.xml": one entity "<model>Entity" whose behaviours
// join the model's character. The behaviours are deleted.
TiXmlElement* TextElement(TiXmlElement* parent, const char* tag, const char* text);

bool WriteCompanionEntity(const std::string& folder, const std::string& model,
                          const std::vector<PBehaviour*>& nodes) {
  bool ok = true;
  TiXmlElement behaviours("Behaviours");
  for (PBehaviour* node : nodes) {
    TiXmlElement behaviour("behaviour");
    behaviour.SetAttribute("type", node->GetTypeName());
    behaviour.SetAttribute("name", node->GetName());
    ok = WriteNodeAttributesXml(node, &behaviour) && ok;
    // A route's command is an attribute by name only, not among the listed ones.
    if (node->IsOfType(PRouteEvent::s_typeId)) {
      const char* command = static_cast<PRouteEvent*>(node)->GetEventInCommand();
      if (command != nullptr && command[0] != '\0') {
        TextElement(&behaviour, "EventInCommand", command);
      }
    }
    delete node;
    behaviours.InsertEndChild(behaviour);
  }
  TiXmlElement entity("entity");
  entity.SetAttribute("name", (model + "Entity").c_str());
  entity.InsertEndChild(behaviours);
  TiXmlElement root("layerEntities");
  root.InsertEndChild(entity);
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  document.InsertEndChild(root);
  return SaveDocument(document, folder + "characters/" + model + ".xml") && ok;
}

bool WriteCompanionEntity(const std::string& folder, const std::string& model, PBehaviour* node) {
  return WriteCompanionEntity(folder, model, std::vector<PBehaviour*>{node});
}

// The sign's companion: the character's player, looping the clip from the start of the level.
bool WriteSignEntities(const std::string& folder) {
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  player->SetLoop(true);
  player->SetPlay(true);
  return WriteCompanionEntity(folder, kSignModel, player);
}

// The screen's companion: the movie behaviour that loops the shipped clip on the panel while
// the screen can be seen.
bool WriteScreenEntities(const std::string& folder) {
  auto* movie = PMovieBehaviour::CreateNamed(kScreenMovie);
  movie->SetPlacementObject(kScreenPanel);
  movie->SetVideoFile(kScreenVideo);
  movie->SetLoop(1);
  movie->SetPlay(1);
  return WriteCompanionEntity(folder, kScreenModel, movie);
}

// The haze's companion: the warp that ripples the air over the panel.
bool WriteHazeEntities(const std::string& folder) {
  auto* warp = PWarpEffectBehaviour::CreateNamed(kHazeWarp);
  warp->SetTargetName(kHazePanel);
  warp->SetTension(kHazeTension);
  warp->SetEffectType(1);
  return WriteCompanionEntity(folder, kHazeModel, warp);
}

// The humming building's companion: the machine's 3D hum, looping from the level's start
// where the building stands.
bool WriteHumEntities(const std::string& folder) {
  auto* hum = PSound3DBehaviour::CreateNamed(kHumSound);
  hum->SetFilename("cityHum");
  hum->SetVolume(0.8f);
  hum->SetMinDistance(20.0f);
  hum->SetMaxDistance(200.0f);
  hum->SetLoop(1);
  hum->SetPlay(1);
  return WriteCompanionEntity(folder, GetHumBuilding(), hum);
}

// The blast's companion: its physics explosion, centred on the model's root object (its char
// ref's place), reaching the crates around it over its duration; the route that sets it off
// once the level's physics has settled after its reset (a reset stops a running explosion and
// re-arms the route); and its bang, started by a third route whenever the explosion goes off.
bool WritePushEntities(const std::string& folder) {
  auto* blast = PPxExplosion::CreateNamed(kPushBlast);
  blast->m_radius = kPushRadius;
  blast->m_duration = kPushDuration;
  blast->m_touchForce = kPushTouchForce;
  blast->SetForce(2000.0f);
  blast->m_transformName = "char_RootObject";
  auto* start = PRouteEvent::CreateNamed(kPushStart);
  start->SetEventOutNode("LevelPhysics");
  start->SetEventOutName("eRelaxEnd");
  start->SetEventInNode(kPushBlast);
  start->SetEventInCommand(
      "import torva; blast = torva.GetEventNode(); blast.SetTrigger(0); blast.SetTrigger(1)");
  auto* bang = PSound3DBehaviour::CreateNamed(kPushSound);
  bang->SetFilename("explosion");
  auto* cue = PRouteEvent::CreateNamed(kPushSoundCue);
  cue->SetEventOutNode(kPushBlast);
  cue->SetEventOutName("eExplosionTriggered");
  cue->SetEventInNode(kPushSound);
  cue->SetEventInCommand("import torva; torva.GetEventNode().SetPlay(1)");
  cue->SetFireOnceOnly(0);
  return WriteCompanionEntity(folder, kPushModel, {blast, start, bang, cue});
}

// ---- the walking figure ----

SImage SolidImage(const unsigned char (&rgb)[3]);

// A joint of the figure: its name, its parent joint (-1 the root frame) and where it sits in
// the parent.
struct SWalkerJoint {
  const char* name;
  int parent;
  PVec3 offset;
};
constexpr SWalkerJoint kWalkerJoints[] = {{"skPELVIS", -1, {0.0f, 0.9f, 0.0f}},
                                          {"skSPINE", 0, {0.0f, 0.15f, 0.0f}},
                                          {"skLEG_L", 0, {-0.15f, 0.0f, 0.0f}},
                                          {"skLEG_R", 0, {0.15f, 0.0f, 0.0f}}};
// Bone 0 is the root frame; joint j is bone j + 1.
constexpr int kWalkerBones = 1 + int(std::size(kWalkerJoints));

// The joint's position in the model.
PVec3 WalkerJointPosition(int joint) {
  PVec3 at{0.0f, 0.0f, 0.0f};
  for (int j = joint; j >= 0; j = kWalkerJoints[j].parent) {
    at = PVec3{at.x + kWalkerJoints[j].offset.x, at.y + kWalkerJoints[j].offset.y,
               at.z + kWalkerJoints[j].offset.z};
  }
  return at;
}

// The figure's animation: the controller "aniControl" with the clips "walk" (frames 0 to 30,
// each leg swinging forward and back, the two in opposite phase) and "idle" (frames 30 to 60,
// standing).
void WriteWalkerAnimation(PTokenWriter& w) {
  w.Begin("AniBlock", "aniControl");
  w.Field("clips").Int(2);
  w.String("walk").Float(0.0f).Float(30.0f).Float(30.0f);
  w.String("idle").Float(30.0f).Float(60.0f).Float(30.0f);
  w.End();
  const float keys[] = {0.0f, 7.5f, 15.0f, 22.5f, 30.0f, 60.0f};
  const float swing[] = {0.0f, 0.5f, 0.0f, -0.5f, 0.0f, 0.0f};
  for (const char* leg : {"skLEG_L", "skLEG_R"}) {
    const float side = std::strcmp(leg, "skLEG_L") == 0 ? 1.0f : -1.0f;
    w.Begin("AniChannel", (std::string(leg) + "Swing").c_str());
    w.Field("anim").Begin("AniQuat");
    w.Field("keys").Int(int(std::size(keys)));
    for (float key : keys) {
      w.Float(key);
    }
    w.Field("values").Int(int(std::size(swing)));
    for (float angle : swing) {
      w.Rotation(PVec3{1.0f, 0.0f, 0.0f}, side * angle);
    }
    w.End();
    w.Field("target").String(leg);
    w.Field("targetAttr").String("Rotation");
    w.Field("aniControl").String("aniControl");
    w.End();
  }
}

// The figure's model: the joints, the controller's size object (a box as tall as the figure)
// and one skinned atomic whose legs follow the leg joints and whose body and head follow the
// spine.
bool WriteWalkerModel(const std::string& folder) {
  RpClump* clump = RpClump::Create();
  RwFrame* root = RwFrame::Create();
  root->SetName(kWalkerModel);
  RpClump::SetFrame(clump, root);
  std::vector<RwFrame*> joints;
  for (const SWalkerJoint& joint : kWalkerJoints) {
    RwFrame* frame = RwFrame::Create();
    frame->SetName(joint.name);
    frame->SetTypeName("PJoint");
    frame->GetModelling().GetPos() = joint.offset;
    RwFrame::AddChild(joint.parent < 0 ? root : joints[std::size_t(joint.parent)], frame);
    joints.push_back(frame);
  }
  const std::string cloth = std::string(kWalkerModel) + "_cloth";
  const std::vector<SModelMaterial> materials = {{cloth, cloth}};
  RwFrame* size = RwFrame::Create();
  size->SetName(kWalkerController);
  RwFrame::AddChild(root, size);
  SMesh sizeBox = Lowered(CentredBox(0.3f, kWalkerHeight * 0.5f, 0.3f), -kWalkerHeight * 0.5f);
  for (RpTriangle& t : sizeBox.triangles) {
    t.matIndex = 0;  // the walls' and the top's material alike
  }
  AddModelAtomic(sizeBox, kLitModelFlags, materials, std::string(kWalkerController) + "Shape",
                 "Mesh", size);

  // The parts in the model's rest pose, each on its bone.
  struct SPart {
    int bone;
    PVec3 centre, half;
  };
  const SPart parts[] = {{2, {0.0f, 1.3f, 0.0f}, {0.22f, 0.3f, 0.12f}},
                         {2, {0.0f, 1.7f, 0.0f}, {0.1f, 0.1f, 0.1f}},
                         {3, {-0.15f, 0.45f, 0.0f}, {0.08f, 0.45f, 0.08f}},
                         {4, {0.15f, 0.45f, 0.0f}, {0.08f, 0.45f, 0.08f}}};
  SMesh body;
  std::vector<uint8_t> bones;
  for (const SPart& part : parts) {
    SMesh box = Lowered(CentredBox(part.half.x, part.half.y, part.half.z), -part.centre.y);
    const auto base = uint16_t(body.VertexCount());
    for (std::size_t i = 0; i < box.positions.size(); i += 3) {
      box.positions[i] += part.centre.x;
      box.positions[i + 2] += part.centre.z;
    }
    for (RpTriangle& t : box.triangles) {
      for (uint16_t& v : t.vertIndex) {
        v = uint16_t(v + base);
      }
      t.matIndex = 0;
    }
    body.positions.insert(body.positions.end(), box.positions.begin(), box.positions.end());
    body.normals.insert(body.normals.end(), box.normals.begin(), box.normals.end());
    body.uvs.insert(body.uvs.end(), box.uvs.begin(), box.uvs.end());
    body.triangles.insert(body.triangles.end(), box.triangles.begin(), box.triangles.end());
    bones.insert(bones.end(), std::size_t(box.VertexCount()), uint8_t(part.bone));
  }
  RpGeometry* geometry =
      RpGeometry::Create(body.VertexCount(), int32_t(body.triangles.size()), kLitModelFlags);
  body.Fill(geometry);
  RpMaterial* material = TexturedMaterial(cloth, cloth);
  geometry->AddMaterial(material, -1);
  RpMaterial::Release(material);
  const std::size_t vertices = std::size_t(body.VertexCount());
  std::vector<float> weights(4 * vertices, 0.0f);
  std::vector<uint8_t> influences(4 * vertices, 0);
  for (std::size_t v = 0; v < vertices; ++v) {
    weights[4 * v] = 1.0f;
    influences[4 * v] = bones[v];
  }
  // The inverse bind matrices: the root at the origin, each joint at its rest position.
  std::vector<float> inverse(16 * std::size_t(kWalkerBones), 0.0f);
  for (int b = 0; b < kWalkerBones; ++b) {
    float* m = &inverse[16 * std::size_t(b)];
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    if (b > 0) {
      const PVec3 at = WalkerJointPosition(b - 1);
      m[12] = -at.x;
      m[13] = -at.y;
      m[14] = -at.z;
    }
  }
  geometry->SetSkin(RpSkin::Create(body.VertexCount(), kWalkerBones, weights.data(),
                                   influences.data(), inverse.data()));
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName((std::string(kWalkerModel) + "Shape").c_str());
  atomic->SetTypeName("Mesh");
  RpAtomic::SetGeometry(atomic, geometry);
  RwShape::SetFrame(atomic, root);
  RpGeometry::Release(geometry);
  const unsigned char blue[3] = {40, 70, 160};
  return SaveModel(folder, kWalkerModel, clump, materials, {{cloth, SolidImage(blue)}},
                   &WriteWalkerAnimation);
}

// The figure's companion: its body player, its idles, its model character (which idles on
// "idle") and its path-walking controller (hidden size object, no gravity on the flat
// streets).
bool WriteWalkerEntities(const std::string& folder) {
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  auto* idles = PIdleAnimPlayer::CreateNamed("cityWalkerIdles");
  auto* model = PModelCharacter::CreateNamed(kWalkerCharacter);
  model->GetBodyIdleAnims().Add("idle");
  auto* controller = PPxModelController::CreateNamed(kWalkerController);
  controller->m_hidden = 1;
  controller->m_gravityEnabled = 0;
  return WriteCompanionEntity(folder, kWalkerModel, {player, idles, model, controller});
}

// The kiosk's crash clip: the standing kiosk tips over about x during the clip.
void WriteKioskAnimation(PTokenWriter& w) {
  WriteTurnAnimation(w, kKioskClip, kKioskClipFrames, "kioskTip", kKioskStanding,
                     PVec3{1.0f, 0.0f, 0.0f}, 1.2f, 2);
}

// The kiosk: its two variants under the crash switch group (standing, and the low wreck), two
// empty collision variants and the collision mesh, the crash clip in its scene file; its
// companion holds the crash player, the two effect triggers on the city's explosion, the crash
// sound, the crash behaviour and the script behaviour that gives it its crash.
bool WriteKiosk(const std::string& folder) {
  const unsigned char paint[3] = {40, 120, 90};
  const std::string sides = std::string(kKioskModel) + "_side";
  const std::vector<SModelMaterial> materials = {{sides, sides}, {sides, sides}};
  std::vector<SFramePart> parts;
  parts.push_back({kKioskVariants, -1, "PObjSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back(
      {kKioskStanding, 0, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(1.0f, kKioskHalfHeight, 1.0f)});
  parts.push_back({kKioskWrecked, 0, "", PVec3{0.0f, 0.3f - kKioskHalfHeight, 0.0f},
                   CentredBox(1.4f, 0.3f, 1.1f)});
  parts.push_back(
      {kKioskCollisionVariants, -1, "PObjSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"kioskWhole", 3, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"kioskRubble", 3, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"crashCollisionMesh", -1, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  bool ok =
      SaveModel(folder, kKioskModel, PartsClump(kKioskModel, parts, kLitModelFlags, materials),
                materials, {{sides, MakeFacade(paint)}}, &WriteKioskAnimation);
  auto* player = PAniPlayer::CreateNamed(kKioskPlayer);
  player->SetAniControlTarget("aniControl");
  auto* fx = PSpecialFXTrigger::CreateNamed(kKioskFX);
  fx->SetSpecialFXCharServerName(kBlastServer);
  auto* watch = PSpecialFXTrigger::CreateNamed(kKioskNear);
  watch->SetSpecialFXCharServerName(kBlastServer);
  watch->SetTriggerByCameraRange(kKioskNearRange);
  // The voice info "hitHeavy" reaches 200 m: the crash is heard from the level's camera.
  auto* sound = PSound3DBehaviour::CreateNamed(kKioskSound);
  sound->SetFilename("hitHeavy");
  auto* crash = PFullInstanceAniBehaviour::CreateNamed(kKioskCrash);
  crash->SetSpecialFXTriggerName(kKioskFX);
  auto* starter = PBehaviour::CreateNamed(kKioskStarter);
  starter->SetScriptClassName(kKioskStarterClass);
  return WriteCompanionEntity(folder, kKioskModel, {player, fx, watch, sound, crash, starter}) &&
         ok;
}

// The kiosk's script class: once the kiosk's character is set up it adds the crash (the crash
// clip with the standing variants, ending on the wreck, with the explosion and the crash
// sound) and starts it for the kiosk's char ref.
// The script class's file "startupScripts/<className>.py" of the data root, holding the text.
bool WriteStartupScript(const std::string& dataRoot, const char* className,
                        const std::string& text) {
  const std::string path = dataRoot + "startupScripts/" + className + ".py";
  std::error_code error;
  std::filesystem::create_directories(dataRoot + "startupScripts", error);
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  return (out.good() && !out.fail()) || Failed(path);
}

bool WriteKioskScript(const std::string& dataRoot) {
  std::ostringstream out;
  out << "# Gives the park's kiosk of the level \"" << kLevelName << "\" its crash and starts it.\n"
      << "import torva\n\n\n"
      << "class " << kKioskStarterClass << "(ScriptObject):\n"
      << "    def PostInitOnce(self):\n"
      << "        character = self.node.GetParentGroup()\n"
      << "        crash = character.GetNodeByName(\"" << kKioskCrash
      << "\") if character else None\n"
      << "        ref = character.GetCharReferenceNode() if character else None\n"
      << "        if crash and ref:\n"
      << "            crash.AddAni2(0, 0, 0, \"" << kKioskFX << "\", \"" << kKioskSound
      << "\", 1, 1)\n"
      << "            crash.StartAni(0, ref)\n";
  return WriteStartupScript(dataRoot, kKioskStarterClass, out.str());
}

TiXmlElement* TextElement(TiXmlElement* parent, const char* tag, const char* text);
SImage SolidImage(const unsigned char (&rgb)[3]);
// Whether the city being written gives its buildings bodies (see WriteTestCity).
bool g_buildingBodies = true;
// The ground model takes the road surfaces' texture names (a mission level).
bool g_roadSurfaces = false;
constexpr const char* kCityGroundTextures[3] = {kTextureAsphalt, kTextureStreet, kTextureGrass};
constexpr const char* kRoadTextures[3] = {"groundAsphalt", "pavementSidewalk01C", "pavement01C"};

// A model's companion "characters/<model>.xml": one entity of the definition, whose behaviours
// join the character.
bool WriteCompanion(const std::string& folder, const char* model, const char* definition) {
  TiXmlDocument companion;
  companion.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement entities("layerEntities");
  TiXmlElement entity("entity");
  entity.SetAttribute("name", (std::string(model) + "Entity").c_str());
  TextElement(&entity, "ExtendedEntityNames", definition);
  entities.InsertEndChild(entity);
  companion.InsertEndChild(entities);
  return SaveDocument(companion, folder + "characters/" + model + ".xml");
}

// The car: a dynamic box body "body", four wheel objects about it, and the crash trigger ahead
// of it, a kinematic trigger box its driver moves along the lane. Its companion holds the
// wheels, the vehicle and the path driver, which starts at part throttle.
bool WriteCarModel(const std::string& folder) {
  const unsigned char paint[3] = {40, 90, 200};
  const std::string sides = std::string(kCarModel) + "_paint";
  const std::vector<SModelMaterial> materials = {{sides, sides}, {sides, sides}};
  std::vector<SFramePart> parts;
  parts.push_back({"body",
                   -1,
                   "PPxActor",
                   PVec3{0.0f, 0.0f, 0.0f},
                   CentredBox(0.9f, 0.3f, 2.0f),
                   {{"PxShape", 3}, {"Static", 0}},
                   {{"Mass", kCarMass}}});
  std::vector<PBehaviour*> behaviours;
  const PVec3 wheels[4] = {
      {0.8f, -0.4f, 1.3f}, {-0.8f, -0.4f, 1.3f}, {0.8f, -0.4f, -1.3f}, {-0.8f, -0.4f, -1.3f}};
  static const char* const kWheelObjects[4] = {"wheelObject0", "wheelObject1", "wheelObject2",
                                               "wheelObject3"};
  for (int i = 0; i < 4; ++i) {
    parts.push_back({kWheelObjects[i], -1, "", wheels[i], CentredBox(0.15f, 0.35f, 0.35f)});
    PPxWheel* wheel = PPxWheel::CreateNamed(("wheel" + std::to_string(i)).c_str());
    wheel->m_wheelObjectName = kWheelObjects[i];
    behaviours.push_back(wheel);
  }
  parts.push_back({"triggerCrashCheck",
                   -1,
                   "PPxActor",
                   PVec3{0.0f, 0.0f, 4.0f},
                   CentredBox(0.9f, 0.5f, 1.0f),
                   {{"PxShape", 3}, {"Static", 0}, {"Kinematic", 1}, {"TriggerShape", 1}}});
  PPxVehicle* vehicle = PPxVehicle::CreateNamed("vehicle");
  vehicle->m_acceleration = 0.2f;
  vehicle->m_motorForce = 10000.0f;
  behaviours.push_back(vehicle);
  behaviours.push_back(PPathDriver::CreateNamed("driver"));
  bool ok = SaveModel(folder, kCarModel, PartsClump(kCarModel, parts, kLitModelFlags, materials),
                      materials, {{sides, MakeFacade(paint)}});
  return WriteCompanionEntity(folder, kCarModel, behaviours) && ok;
}

bool WriteLayerFiles(const std::string& folder, PLayer* layer, TiXmlElement* entities);

// The traffic layer: each lane's curve object and its vehicle path.
bool WriteTrafficLayer(const std::string& folder) {
  PLayer* layer = PLayer::Create(kTrafficLayer);
  for (const SLane& lane : GetLanes()) {
    auto* object = new PObject;
    object->SetName(lane.name.c_str());
    object->CreateFrame();
    PCurve* curve = PCurve::Create((lane.name + "Shape").c_str());
    curve->AddPoint(lane.start);
    curve->AddPoint(lane.end);
    object->SetShape(curve);
    layer->AddChild(object);
    PVehiclePath* path = PVehiclePath::CreateNamed((lane.name + "Path").c_str());
    path->m_curveName = lane.name.c_str();
    path->m_pathVelocity = kLaneVelocity;
    layer->AddChild(path);
  }
  return WriteLayerFiles(folder, layer, nullptr);
}

// ---- the park's furniture that shows the renderer's features (CityFeatures.h) ----

// The stain's scene-file statement: the shape of its part is a decal mesh of its priority.
void WriteStainFlags(PTokenWriter& w) {
  w.Begin("Transform", kStainPatch);
  w.Field("shape").Begin("Mesh", (std::string(kStainModel) + "Shape").c_str());
  w.Field("decalMesh").Bool(true);
  w.Field("alphaPriority").Int(kStainPriority);
  w.End();
  w.End();
}

// The mirror's companion: the script behaviour that turns its glass into a mirror.
bool WriteMirrorEntities(const std::string& folder) {
  auto* starter = PBehaviour::CreateNamed(kMirrorStarter);
  starter->SetScriptClassName(kMirrorStarterClass);
  return WriteCompanionEntity(folder, kMirrorModel, starter);
}

// A tile set's piece seen from above: its colour, with a lighter path from the middle to each
// side whose neighbour it joins (u along x, v along z).
SImage EditorTileShapeImage(const unsigned char (&colour)[3], const char* checks) {
  constexpr int kSize = 32;
  constexpr int kLow = kSize * 3 / 8;
  constexpr int kHigh = kSize * 5 / 8;
  SImage image{kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize * 4)};
  const bool full = std::string(checks) == "111111111";
  // The sides by their checks cell: -x (3), +x (5), -z (1), +z (7).
  const bool left = checks[3] == '1', right = checks[5] == '1';
  const bool down = checks[1] == '1', up = checks[7] == '1';
  for (int v = 0; v < kSize; ++v) {
    for (int u = 0; u < kSize; ++u) {
      const bool acrossU = v >= kLow && v < kHigh;
      const bool acrossV = u >= kLow && u < kHigh;
      const bool path = full || (acrossU && acrossV) || (acrossU && u < kLow && left) ||
                        (acrossU && u >= kHigh && right) || (acrossV && v < kLow && down) ||
                        (acrossV && v >= kHigh && up);
      uint8_t* pixel = &image.rgba[(size_t(v) * kSize + u) * 4];
      for (int c = 0; c < 3; ++c) {
        pixel[c] = path ? uint8_t(std::min(255, colour[c] + 50)) : colour[c];
      }
      pixel[3] = 255;
    }
  }
  return image;
}

// The level editor's tiles (a flat square facing up, its corner at the origin), its tile
// sets' pieces and its curve point (a small post).
bool WriteEditorPieceModels(const std::string& folder) {
  bool ok = true;
  const float s = 2.0f * kTileHalfSize;
  SMesh square;
  square.Quad({0, 0, 0}, {s, 0, 0}, {0, 0, s}, {s, 0, s}, kUp, 1, 1, 0);
  for (const SEditorTileSet& set : GetEditorTileSets()) {
    for (const SEditorTileShape& shape : GetEditorTileShapes()) {
      const std::string model = GetEditorTileModel(set, shape);
      const std::string surface = model + "_surface";
      ok = WriteModel(folder, model, square, kLitModelFlags, {{surface, surface}},
                      {{surface, EditorTileShapeImage(set.colour, shape.checks)}}) &&
           ok;
    }
  }
  for (const SEditorTile& tile : GetEditorTiles()) {
    const std::string surface = std::string(tile.model) + "_surface";
    ok = WriteModel(folder, tile.model, square, kLitModelFlags, {{surface, surface}},
                    {{surface, SolidImage(tile.colour)}}) &&
         ok;
  }
  const unsigned char marker[3] = {220, 160, 30};
  const unsigned char top[3] = {240, 240, 240};
  const std::string side = std::string(kCurvePointModel) + "_side";
  const std::string cap = std::string(kCurvePointModel) + "_top";
  const SBuilding post{kCurvePointModel, PVec3{0, 0, 0}, 0.2f, 0.2f, 1.0f, {220, 160, 30}};
  ok = WriteModel(folder, kCurvePointModel, BuildingMesh(post), kLitModelFlags,
                  {{side, side}, {cap, cap}},
                  {{side, SolidImage(marker)}, {cap, SolidImage(top)}}) &&
       ok;
  for (const SEditorScenery& piece : GetEditorScenery()) {
    const std::string sides = std::string(piece.model) + "_side";
    const std::string roof = std::string(piece.model) + "_top";
    const SBuilding shape{piece.model,  PVec3{0, 0, 0},
                          piece.half,   piece.half,
                          piece.height, {piece.colour[0], piece.colour[1], piece.colour[2]}};
    ok = WriteModel(folder, piece.model, BuildingMesh(shape), kLitModelFlags,
                    {{sides, sides}, {roof, roof}},
                    {{sides, SolidImage(piece.colour)}, {roof, SolidImage(top)}}) &&
         ok;
  }
  return ok;
}

// The canvas, packed with its material, and its camera's rig (below).
bool WriteCanvasModel(const std::string& folder);

// The lamp (a post with its cap, no body), the stain, the mirror with its companion and the
// canvas.
bool WriteFeatureModels(const std::string& folder) {
  const unsigned char iron[3] = {60, 64, 70};
  const std::string post = std::string(kLampModel) + "_post";
  const std::string cap = std::string(kLampModel) + "_cap";
  const SBuilding lamp{kLampModel, PVec3{0, 0, 0}, 0.12f, 0.12f, kLampHeight, {60, 64, 70}};
  bool ok = WriteModel(folder, kLampModel, BuildingMesh(lamp), kLitModelFlags,
                       {{post, post}, {cap, cap}}, {{post, MakeFacade(iron)}, {cap, MakeRoof()}});
  // The stain: a dark patch facing up, drawn over the park's ground.
  const unsigned char oil[3] = {25, 22, 20};
  const std::string stain = std::string(kStainModel) + "_oil";
  const float s = kStainHalfSize;
  SMesh patch;
  patch.Quad({-s, 0, -s}, {s, 0, -s}, {-s, 0, s}, {s, 0, s}, kUp, 1, 1, 0);
  SModelPart stainPart{"Mesh", kStainPatch};
  stainPart.extras = &WriteStainFlags;
  ok = WriteModel(folder, kStainModel, patch, kLitModelFlags, {{stain, stain}},
                  {{stain, SolidImage(oil)}}, stainPart) &&
       ok;
  // The mirror faces the level's camera (its normal along -x and -z); the first three
  // corners give that normal, (b - a) x (c - a).
  const unsigned char glass[3] = {170, 190, 200};
  const float r = 0.70710678f;
  const PVec3 along{r * kMirrorHalfWidth, 0.0f, -r * kMirrorHalfWidth};
  const float h = kMirrorHalfHeight;
  SMesh panel;
  panel.Quad({along.x, -h, along.z}, {-along.x, -h, -along.z}, {along.x, h, along.z},
             {-along.x, h, -along.z}, {-r, 0.0f, -r}, 1, 1, 0);
  ok = WriteModel(folder, kMirrorModel, panel, kLitModelFlags, {{kMirrorMaterial, kMirrorMaterial}},
                  {{kMirrorMaterial, SolidImage(glass)}},
                  SModelPart{"Mesh", kMirrorPanel, PVec3{0.0f, kMirrorHalfHeight, 0.0f}}) &&
       ok;
  ok = WriteCanvasModel(folder) && ok;
  return WriteMirrorEntities(folder) && ok;
}

// Their char refs in the level's scene file.
void WriteFeatureCharRefs(PTokenWriter& w) {
  const std::vector<PVec3> lamps = GetLampPositions();
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    w.Begin("CharacterRef", GetLampRefName(int(i)).c_str());
    w.Field("translation").Vec3(lamps[i]);
    w.Field("characterFileName").String(kLampModel);
    w.End();
  }
  for (const auto& [model, position] :
       {std::pair{kStainModel, GetStainPosition()}, std::pair{kMirrorModel, GetMirrorPosition()}}) {
    w.Begin("CharacterRef", GetCharRefName(model).c_str());
    w.Field("translation").Vec3(position);
    w.Field("characterFileName").String(model);
    w.End();
  }
}

// The props' category: plain meshes, combined when the level starts; free objects of the
// editor.
PCharInfoCategory* FeatureCharDefs() {
  auto* category = new PCementCharCategory;
  category->SetName(kPropCategory);
  category->SetCombineGeometry(1);
  for (const char* model : {kLampModel, kCurvePointModel}) {
    auto* definition = new PCementCharDef;
    definition->SetName(model);
    if (std::strcmp(model, kCurvePointModel) == 0) {
      definition->SetVisibilityLayer(kCurvePointLayer);
    }
    category->AddCharDef(definition);
  }
  for (const SEditorScenery& piece : GetEditorScenery()) {
    auto* definition = new PCementCharDef;
    definition->SetName(piece.model);
    definition->SetVisibilityLayer(piece.layer);
    category->AddCharDef(definition);
  }
  return category;
}

// The editor's tile categories: each tile fills one cell of its category's grid, whatever its
// neighbours, and lies on the ground snapped to the cells.
void AddEditorTileCategories(PBaseArray<PNode>& nodes) {
  for (const SEditorTile& tile : GetEditorTiles()) {
    auto* category = new PCementCharCategory;
    category->SetName(tile.category);
    category->SetSnapToZeroY(1);
    category->SetMoveSnap(2.0f * kTileHalfSize);
    auto* definition = new PCementCharDef;
    definition->SetName(tile.model);
    definition->GetCellPattern().Add("1");
    for (int i = 0; i < 9; ++i) {
      definition->GetCellChecks().Add(i == 4 ? "1" : "x");
    }
    for (const char* style : tile.styles) {
      definition->GetStyles().Add(style);
    }
    category->AddCharDef(definition);
    nodes.Add(category);
  }
}

// The tile sets' categories, one for each category of the fill tool's styles: every piece
// fills one cell, matches its neighbourhood in four turns and lies on the ground.
void AddEditorTileSetCategories(PBaseArray<PNode>& nodes) {
  std::vector<PCementCharCategory*> categories;
  for (const SEditorTileSet& set : GetEditorTileSets()) {
    PCementCharCategory* category = nullptr;
    for (PCementCharCategory* known : categories) {
      if (std::strcmp(known->GetName(), set.category) == 0) {
        category = known;
      }
    }
    if (category == nullptr) {
      category = new PCementCharCategory;
      category->SetName(set.category);
      category->SetSnapToZeroY(1);
      category->SetMoveSnap(2.0f * kTileHalfSize);
      categories.push_back(category);
      nodes.Add(category);
    }
    for (const SEditorTileShape& shape : GetEditorTileShapes()) {
      auto* definition = new PCementCharDef;
      definition->SetName(GetEditorTileModel(set, shape).c_str());
      definition->GetCellPattern().Add("1");
      for (const char* c = shape.checks; *c != '\0'; ++c) {
        const char cell[2] = {*c, '\0'};
        definition->GetCellChecks().Add(cell);
      }
      definition->GetStyles().Add(set.style);
      definition->SetCheckPriority(shape.checkPriority);
      category->AddCharDef(definition);
    }
  }
}

// The ground's material names of both kinds of level, as a script's tuple.
std::string GroundMaterialNames() {
  std::string names;
  for (const char* const* set : {kCityGroundTextures, kRoadTextures}) {
    for (int i = 0; i < 3; ++i) {
      names += "\"" + std::string(set[i]) + "\", ";
    }
  }
  return names;
}

// The behaviour of the buildings layer that lets the sun cast the shadow map.
void AddShadowNodes(PLayer* layer) {
  auto* starter = PBehaviour::CreateNamed(kShadowStarter);
  starter->SetScriptClassName(kShadowStarterClass);
  layer->AddChild(starter);
}

// The canvas's camera rig (its camera looks at the blast), then the canvas, whose screen
// (facing +z in the model) is turned to the level's camera. The canvas finds its camera as its
// character is set up, so the rig's character comes first.
void AddCanvas(PLayer* layer) {
  POCharRef* rig = POCharRef::CreateNamed(GetCharRefName(kCanvasCameraRig).c_str());
  rig->CreateFrame();
  rig->SetCharFileName(kCanvasCameraRig);
  rig->SetPosition(GetCanvasCameraPosition());
  layer->AddChild(rig);
  POCharRef* canvas = POCharRef::CreateNamed(GetCharRefName(kCanvasModel).c_str());
  canvas->CreateFrame();
  canvas->SetCharFileName(kCanvasModel);
  canvas->SetPosition(GetCanvasPosition());
  constexpr float kTurn = 3.92699082f;  // 225 degrees about y
  canvas->SetQuaternion(PQuat{0.0f, std::sin(kTurn * 0.5f), 0.0f, std::cos(kTurn * 0.5f)});
  layer->AddChild(canvas);
}

// The script classes: the sun's shadow once the layer is set up, the mirror once its
// character is.
bool WriteFeatureScripts(const std::string& dataRoot) {
  std::ostringstream sun;
  sun << "# Lets the sun of the level \"" << kLevelName << "\" cast the shadow map.\n"
      << "import torva\n\n\n"
      << "class " << kShadowStarterClass << "(ScriptObject):\n"
      << "    def PostInitOnce(self):\n"
      << "        level = torva.GetCurrentLevel()\n"
      << "        sun = level.GetDNodeByName(\"" << kSunName << "\") if level else None\n"
      << "        light = sun.GetShape() if sun else None\n"
      << "        if light:\n"
      << "            light.SetCastsShadows(1)\n"
      << "        # The ground takes the shadow: its materials are drawn through the shaders.\n"
      << "        ground = torva.GetCharacterByName(\"" << kGroundModel << "\")\n"
      << "        for name in (" << GroundMaterialNames() << "):\n"
      << "            material = ground.GetMaterialByName(name) if ground else None\n"
      << "            if material:\n"
      << "                material.Setshader(\"" << kGroundShader << "\")\n";
  std::ostringstream mirror;
  mirror << "# Turns the glass of the park's mirror into a mirror.\n"
         << "import torva\n\n\n"
         << "class " << kMirrorStarterClass << "(ScriptObject):\n"
         << "    def PostInitOnce(self):\n"
         << "        character = self.node.GetParentGroup()\n"
         << "        glass = character.GetMaterialByName(\"" << kMirrorMaterial
         << "\") if character else None\n"
         << "        if glass:\n"
         << "            glass.SetMirror(1)\n";
  return WriteStartupScript(dataRoot, kShadowStarterClass, sun.str()) &&
         WriteStartupScript(dataRoot, kMirrorStarterClass, mirror.str());
}

bool WriteModels(const std::string& folder) {
  bool ok = WriteCarModel(folder);
  {
    // The sign: a slab 6 m wide and 3 m high in the park, turned by its player.
    const unsigned char face[3] = {200, 60, 40};
    const SBuilding slab{kSignModel, GetSignPosition(), 3.0f, 0.2f, 3.0f, {200, 60, 40}};
    const std::string sides = std::string(kSignModel) + "_face";
    const std::string edge = std::string(kSignModel) + "_edge";
    ok = WriteModel(
             folder, kSignModel, BuildingMesh(slab), kLitModelFlags, {{sides, sides}, {edge, edge}},
             {{sides, MakeFacade(face)}, {edge, MakeRoof()}},
             SModelPart{"Mesh", kSignPanel, PVec3{0.0f, kSignHeight, 0.0f}, &WriteSignAnimation}) &&
         ok;
    ok = WriteSignEntities(folder) && ok;
  }
  for (const SBuilding& b : GetBuildings()) {
    const std::string facade = b.name + "_facade";
    const std::string roof = b.name + "_roof";
    // A static box body as large as the building.
    ok = WriteModel(folder, b.name, Lowered(BuildingMesh(b), b.height * 0.5f), kLitModelFlags,
                    {{facade, facade}, {roof, kTextureRoof}},
                    {{facade, MakeFacade(b.wall)}, {kTextureRoof, MakeRoof()}},
                    SModelPart{"Mesh", "body", PVec3{0.0f, 0.0f, 0.0f}, nullptr, -1,
                               SModelBody{g_buildingBodies, {{"PxShape", 3}}, {}}}) &&
         ok;
  }
  ok = WriteHumEntities(folder) && ok;
  {
    // The banner over the park: a plane shape on a billboard frame, turned to the camera.
    const unsigned char yellow[3] = {230, 190, 40};
    SMesh board;
    board.Quad({-kBannerHalfWidth, -kBannerHalfHeight, 0},
               {kBannerHalfWidth, -kBannerHalfHeight, 0}, {-kBannerHalfWidth, kBannerHalfHeight, 0},
               {kBannerHalfWidth, kBannerHalfHeight, 0}, {0, 0, 1}, 1, 1, 0);
    ok = WriteModel(folder, kBannerModel, board, kMeshFlags, {{kTextureBanner, kTextureBanner}},
                    {{kTextureBanner, MakeFacade(yellow)}},
                    SModelPart{"ShapePlane", kBannerBoard, PVec3{0.0f, kBannerHeight, 0.0f},
                               nullptr, 6}) &&
         ok;
  }
  {
    // The screen: a dark panel facing the camera across the city (its normal along -x and -z),
    // with the movie behaviour that plays on it.
    const unsigned char dark[3] = {30, 32, 36};
    const float r = 0.70710678f;
    const PVec3 along{r * kScreenHalfWidth, 0.0f, -r * kScreenHalfWidth};
    SMesh panel;
    panel.Quad({-along.x, -kScreenHalfHeight, -along.z}, {along.x, -kScreenHalfHeight, along.z},
               {-along.x, kScreenHalfHeight, -along.z}, {along.x, kScreenHalfHeight, along.z},
               {-r, 0.0f, -r}, 1, 1, 0);
    ok = WriteModel(folder, kScreenModel, panel, kLitModelFlags, {{kScreenTexture, kScreenTexture}},
                    {{kScreenTexture, SolidImage(dark)}},
                    SModelPart{"Mesh", kScreenPanel, PVec3{0.0f, GetScreenHeight(), 0.0f}}) &&
         ok;
    ok = WriteScreenEntities(folder) && ok;
  }
  {
    // The haze over the third building's roof: an effect shape on a billboard frame, as large
    // as its warp's grid (the frame's base scale), turned to the camera.
    const unsigned char clear[3] = {255, 255, 255};
    SMesh haze;
    haze.Quad({-kHazeHalfWidth, -kHazeHalfHeight, 0}, {kHazeHalfWidth, -kHazeHalfHeight, 0},
              {-kHazeHalfWidth, kHazeHalfHeight, 0}, {kHazeHalfWidth, kHazeHalfHeight, 0},
              {0, 0, 1}, 1, 1, 0);
    SModelPart part{"EffectShape", kHazePanel, PVec3{0.0f, GetHazeHeight(), 0.0f}, nullptr, 6};
    part.scale = PVec3{2.0f * kHazeHalfWidth, 2.0f * kHazeHalfHeight, 1.0f};
    ok = WriteModel(folder, kHazeModel, haze, kMeshFlags, {{kTextureHaze, kTextureHaze}},
                    {{kTextureHaze, SolidImage(clear)}}, part) &&
         ok;
    ok = WriteHazeEntities(folder) && ok;
  }
  {
    // The crate: a dynamic box body of 1 m.
    const unsigned char wood[3] = {150, 105, 60};
    const SBuilding crate{kCrateModel, PVec3{0, 0, 0}, kCrateHalf,
                          kCrateHalf,  2 * kCrateHalf, {150, 105, 60}};
    const std::string sides = std::string(kCrateModel) + "_side";
    ok = WriteModel(folder, kCrateModel, Lowered(BuildingMesh(crate), kCrateHalf), kLitModelFlags,
                    {{sides, sides}, {sides, sides}}, {{sides, MakeFacade(wood)}},
                    SModelPart{"Mesh", "body", PVec3{0.0f, 0.0f, 0.0f}, nullptr, -1,
                               SModelBody{true,
                                          {{"PxShape", 3}, {"Static", 0}},
                                          {{"TouchForceThreshold", kCrateToughness}}}}) &&
         ok;
    // The blast's trigger sphere: a dynamic sphere body (its mesh a 1 m box) that triggers;
    // the explosion makes it kinematic and grows it.
    const SBuilding sphere{kPushModel, PVec3{0, 0, 0}, 0.5f, 0.5f, 1.0f, {150, 105, 60}};
    const std::string skin = std::string(kPushModel) + "_skin";
    ok = WriteModel(
             folder, kPushModel, Lowered(BuildingMesh(sphere), 0.5f), kLitModelFlags,
             {{skin, skin}, {skin, skin}}, {{skin, MakeFacade(wood)}},
             SModelPart{
                 "Mesh", "triggerSphere", PVec3{0.0f, 0.0f, 0.0f}, nullptr, -1,
                 SModelBody{true, {{"PxShape", 1}, {"Static", 0}, {"TriggerShape", 1}}, {}}}) &&
         ok;
    ok = WritePushEntities(folder) && ok;
  }
  {
    // The fence board, 3 m wide and 1 m high, hangs 1.5 m up (its char ref's height) from a
    // fixed joint to the world at its top edge; it falls when a push breaks the joint. Actor
    // frames sit at their model's origin: an actor starts from its initial transform, which
    // the model does not carry.
    const unsigned char wood[3] = {170, 120, 70};
    const std::string sides = std::string(kFenceModel) + "_side";
    const std::vector<SModelMaterial> materials = {{sides, sides}, {sides, sides}};
    std::vector<SFramePart> parts;
    parts.push_back({kFenceBoard,
                     -1,
                     "PPxActor",
                     PVec3{0.0f, 0.0f, 0.0f},
                     CentredBox(1.5f, 0.5f, 0.1f),
                     {{"PxShape", 3}, {"Static", 0}}});
    parts.push_back(
        {kFenceJoint, -1, "", PVec3{0.0f, 0.5f, 0.0f}, CentredBox(0.15f, 0.15f, 0.15f)});
    ok = SaveModel(folder, kFenceModel, PartsClump(kFenceModel, parts, kLitModelFlags, materials),
                   materials, {{sides, MakeFacade(wood)}}) &&
         ok;
    ok = WriteCompanionEntity(folder, kFenceModel, PPxFixedJoint::CreateNamed(kFenceJoint)) && ok;
  }
  {
    // The bin: a 1 m box body (its char ref half a metre up) that collapses into a low slab.
    const unsigned char metal[3] = {90, 110, 120};
    const std::string sides = std::string(kBinModel) + "_side";
    const std::vector<SModelMaterial> materials = {{sides, sides}, {sides, sides}};
    const std::vector<std::pair<const char*, int32_t>> body = {{"PxShape", 3}, {"Static", 0}};
    std::vector<SFramePart> parts;
    parts.push_back({kBinSwitch, -1, "PDebrisSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
    parts.push_back({"intact", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
    parts.push_back(
        {"body", 1, "PPxActor", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.5f, 0.5f, 0.5f), body});
    parts.push_back({"debris", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
    parts.push_back(
        {"piece0", 3, "PPxActor", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.6f, 0.2f, 0.6f), body});
    ok = SaveModel(folder, kBinModel, PartsClump(kBinModel, parts, kLitModelFlags, materials),
                   materials, {{sides, MakeFacade(metal)}}) &&
         ok;
  }
  // The ground's body is a static plane (the default shape kind) through its origin.
  // A mission level's ground carries the game's three road surfaces in its materials.
  const char* const* ground = g_roadSurfaces ? kRoadTextures : kCityGroundTextures;
  ok = WriteModel(folder, kGroundModel, GroundMesh(), kLitModelFlags,
                  {{ground[0], ground[0]}, {ground[1], ground[1]}, {ground[2], ground[2]}},
                  {{ground[0], MakeAsphalt()},
                   {ground[1], MakeStreetLines()},
                   {ground[2], g_roadSurfaces ? MakeAsphalt() : MakeGrass()}},
                  SModelPart{"Mesh", "groundBody", PVec3{0.0f, 0.0f, 0.0f}, nullptr, -1,
                             SModelBody{true, {}, {}}}) &&
       ok;
  // "skyDomeMat" keeps the dome out of the shadows.
  ok = WriteModel(folder, kSkyModel, SkyMesh(), kMeshFlags, {{"skyDomeMat", kTextureSky}},
                  {{kTextureSky, MakeSky()}}) &&
       ok;
  // The smoke: its atomic is a particle emitter, whose material gives the sprites' texture.
  SMesh puff;
  puff.Quad({-0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0, 0, -1}, 1, 1, 0);
  ok = WriteModel(folder, kSmokeModel, puff, kMeshFlags, {{"smokeMat", kTextureSmoke}},
                  {{kTextureSmoke, MakeSmokePuff()}}, SModelPart{"ParticleEmitter"}) &&
       ok;
  // Its scene file's entity companion: one entity of the smoke definition, whose behaviours
  // join the character.
  ok = WriteCompanion(folder, kSmokeModel, kSmokeEntity) && ok;
  // The explosion: a burst of sprites of the same puff, a smoke cloud of it and a spray of
  // debris chunks, each emitter tuned by the explosion's definition.
  SModelPart blastParts{"ParticleEmitter"};
  blastParts.siblings = {{kBlastSmoke, 1}, {kBlastDebris, 2}};
  ok = WriteModel(folder, kBlastModel, puff, kMeshFlags,
                  {{"blastMat", kTextureSmoke},
                   {"blastSmokeMat", kTextureSmoke},
                   {"blastDebrisMat", kTextureDebris}},
                  {{kTextureSmoke, MakeSmokePuff()}, {kTextureDebris, MakeDebrisChunks()}},
                  blastParts) &&
       ok;
  ok = WriteCompanion(folder, kBlastModel, kBlastEntity) && ok;
  ok = WriteWalkerModel(folder) && WriteWalkerEntities(folder) && ok;
  ok = WriteKiosk(folder) && ok;
  ok = WriteFeatureModels(folder) && ok;
  RpAtomic::EmptyInstanceTable();
  return ok;
}

// The rotation (axis, angle) that turns +z towards target from eye.
void LookRotation(const PVec3& eye, const PVec3& target, PVec3& axis, float& angle) {
  const float dx = target.x - eye.x;
  const float dy = target.y - eye.y;
  const float dz = target.z - eye.z;
  const float yaw = std::atan2(dx, dz);
  const float pitch = std::atan2(-dy, std::sqrt(dx * dx + dz * dz));
  // q = yaw about y, then pitch about x: (w, x, y, z).
  const float cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
  const float cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
  const float w = cy * cp;
  const float qx = cy * sp;
  const float qy = sy * cp;
  const float qz = -sy * sp;
  const float s = std::sqrt(qx * qx + qy * qy + qz * qz);
  angle = 2.0f * std::atan2(s, w);
  axis = s > 0.0f ? PVec3{qx / s, qy / s, qz / s} : PVec3{0.0f, 1.0f, 0.0f};
}

// The scene file: the overlooking camera and the sky material.
void WriteMissionBuildingRefs(PTokenWriter& w);
void WriteRadioAndIslandRefs(PTokenWriter& w);
bool WriteRadioAndIslandModels(const std::string& folder);

// The camera at the city's eye unless another eye and target are given.
bool WriteSceneFile(const std::string& path, bool models = true, const PVec3* atEye = nullptr,
                    const PVec3* atTarget = nullptr) {
  PTokenWriter w;
  PVec3 axis;
  float angle = 0.0f;
  // A camera looks along its -z: +z turns away from the target.
  const PVec3 eye = atEye != nullptr ? *atEye : GetCameraEye();
  const PVec3 target = atTarget != nullptr ? *atTarget : GetCameraTarget();
  LookRotation(eye, PVec3{2 * eye.x - target.x, 2 * eye.y - target.y, 2 * eye.z - target.z}, axis,
               angle);
  w.Begin("Transform", "cityCamera");
  w.Field("translation").Vec3(eye);
  w.Field("rotation").Rotation(axis, angle);
  w.Field("shape").Begin("Camera", "cityCameraShape");
  // The focal length of a 36 mm aperture that gives the plan's field of view.
  const float focal = 18.0f / std::tan(kCameraFieldOfView * 0.5f * 3.14159265f / 180.0f);
  w.Field("focalLength").Float(focal);
  w.Field("horizontalAperture").Float(36.0f / 25.4f);
  w.End();
  w.End();
  // The sun: a directional light, as a camera, points its -z where it shines.
  const PVec3 sun = GetSunDirection();
  LookRotation(PVec3{0.0f, 0.0f, 0.0f}, PVec3{-sun.x, -sun.y, -sun.z}, axis, angle);
  w.Begin("Transform", kSunName);
  w.Field("rotation").Rotation(axis, angle);
  w.Field("shape").Begin("DirectionalLight", (std::string(kSunName) + "Shape").c_str());
  w.Field("intensity").Float(1.0f);
  w.Field("color").Vec3(1.0f, 0.96f, 0.88f);
  w.End();
  w.End();
  w.Begin("Transform", kAmbientName);
  w.Field("shape").Begin("AmbientLight", (std::string(kAmbientName) + "Shape").c_str());
  w.Field("intensity").Float(0.35f);
  w.Field("color").Vec3(0.85f, 0.9f, 1.0f);
  w.End();
  w.End();
  if (!models) {
    return w.Save(path.c_str()) || Failed(path);
  }
  // The models, each placed by a char ref: the ground and the sky at the city's origin and
  // centre, every building on its block.
  const float centre = GetCitySize() * 0.5f;
  auto charRef = [&w](const std::string& model, const PVec3& position) {
    w.Begin("CharacterRef", GetCharRefName(model).c_str());
    w.Field("translation").Vec3(position);
    w.Field("characterFileName").String(model.c_str());
    w.End();
  };
  charRef(kGroundModel, PVec3{0.0f, 0.0f, 0.0f});
  charRef(kSkyModel, PVec3{centre, 0.0f, centre});
  charRef(kSignModel, GetSignPosition());
  charRef(kBannerModel, GetSignPosition());
  for (const SBuilding& b : GetBuildings()) {
    charRef(b.name, PVec3{b.position.x, b.position.y + b.height * 0.5f, b.position.z});
  }
  charRef(kSmokeModel, GetSmokePosition());
  charRef(kFenceModel, GetFencePosition());
  charRef(kBinModel, GetBinPosition());
  charRef(kScreenModel, GetScreenPosition());
  charRef(kHazeModel, GetHazePosition());
  charRef(kPushModel, GetPushPosition());
  for (int walker = 0; walker < GetCityScale().walkers; ++walker) {
    w.Begin("CharacterRef", GetWalkerRefName(walker).c_str());
    w.Field("translation").Vec3(GetWalkerRoute(walker).front());
    w.Field("characterFileName").String(kWalkerModel);
    w.End();
  }
  charRef(kKioskModel, GetKioskPosition());
  if (g_roadSurfaces) {
    WriteMissionBuildingRefs(w);
    WriteRadioAndIslandRefs(w);
  }
  WriteFeatureCharRefs(w);
  const std::vector<PVec3> crates = GetCratePositions();
  for (std::size_t i = 0; i < crates.size(); ++i) {
    w.Begin("CharacterRef", (std::string(kCrateModel) + std::to_string(i) + "Ref").c_str());
    w.Field("translation").Vec3(crates[i]);
    w.Field("characterFileName").String(kCrateModel);
    w.End();
  }
  const std::vector<SLane> lanes = GetLanes();
  for (int lane = 0; lane < int(lanes.size()); ++lane) {
    const SLane& l = lanes[std::size_t(lane)];
    for (int car = 0; car < GetCityScale().carsPerLane; ++car) {
      LookRotation(l.start, l.end, axis, angle);
      w.Begin("CharacterRef", GetCarRefName(lane, car).c_str());
      w.Field("translation").Vec3(GetCarPosition(lane, car));
      w.Field("rotation").Rotation(axis, angle);
      w.Field("characterFileName").String(kCarModel);
      w.End();
    }
  }
  w.Begin("Material", "skyMaterial");
  w.Field("diffuseColor").Vec3(1.0f, 1.0f, 1.0f);
  w.Field("texture").Begin("TextureSet", "skyTextureSet");
  w.Field("texture").Begin("Texture", "skyTexture");
  w.Field("file").String((std::string(kTextureSky) + ".dds").c_str());
  w.End();
  w.End();
  w.End();
  return w.Save(path.c_str()) || Failed(path);
}

// A layer of plain objects at those positions, as ".pbl" and as the editor's XML; the XML
// also holds the layer's entities.
struct SPlaced {
  std::string name;
  PVec3 position;
};

// Writes the layer's node-record file and its editor XML (with the entities when given), then
// deletes the layer.
bool WriteLayerFiles(const std::string& folder, PLayer* layer, TiXmlElement* entities) {
  const std::string base = folder + "layers/" + layer->GetName();
  std::error_code error;
  std::filesystem::create_directories(folder + "layers", error);
  PStream stream;
  bool ok = stream.OpenBufferedWrite((base + ".pbl").c_str()) == 1 &&
            layer->WriteToStream(&stream) == 1 && !stream.HasError();
  ok = stream.Close() == 1 && ok;
  if (!ok) {
    Failed(base + ".pbl");
  }
  const std::string xml = base + "_cement.xml";
  bool xmlOk = SaveNodeFile(xml.c_str(), "layers", layer, "UTF-8");
  if (xmlOk && entities != nullptr) {
    TiXmlDocument document;
    xmlOk = document.LoadFile(xml.c_str()) && document.RootElement() != nullptr;
    if (xmlOk) {
      document.RootElement()->InsertEndChild(*entities);
      xmlOk = document.SaveFile(xml.c_str());
    }
  }
  if (!xmlOk) {
    Failed(xml);
  }
  delete layer;
  return ok && xmlOk;
}

// A new layer of plain objects at those positions.
PLayer* PlacedLayer(const char* name, const std::vector<SPlaced>& objects) {
  PLayer* layer = PLayer::Create(name);
  for (const SPlaced& placed : objects) {
    auto* object = new PObject;
    object->SetName(placed.name.c_str());
    object->CreateFrame();
    object->SetPosition(placed.position);
    layer->AddChild(object);
  }
  return layer;
}

bool WriteLayer(const std::string& folder, const char* name, const std::vector<SPlaced>& objects,
                TiXmlElement* entities) {
  return WriteLayerFiles(folder, PlacedLayer(name, objects), entities);
}

// The explosion's nodes in the layer: the pool of effect characters, the effect instance
// (its animation left alone: it shows while the effect plays), the server of its instances,
// the trigger bound to its spot and the script behaviour that starts the trigger (in a
// mission's level, the route that starts it with the gameplay).
void AddBlastNodes(PLayer* layer, bool mission) {
  auto* pool = PSharedCharacterBehaviour::CreateNamed(kBlastPool);
  pool->SetCharacterFileName(kBlastModel);
  pool->SetCharCount(kBlastInstances);
  layer->AddChild(pool);
  PSpecialFXBehaviour* instance = CreatePSpecialFXBehaviour(kBlastInstance);
  instance->SetAnimType(PSpecialFXBehaviour::kAnimNone);
  layer->AddChild(instance);
  PSpecialFXCharServer* server = CreatePSpecialFXCharServer(kBlastServer);
  server->SetSharedCharacterName(kBlastPool);
  server->SetBehaviourName(kBlastInstance);
  server->SetCharCount(kBlastInstances);
  layer->AddChild(server);
  auto* trigger = PSpecialFXTrigger::CreateNamed(kBlastTrigger);
  trigger->SetSpecialFXCharServerName(kBlastServer);
  trigger->AddTargetName(kBlastSpot);
  layer->AddChild(trigger);
  if (!mission) {
    auto* starter = PBehaviour::CreateNamed(kBlastStarter);
    starter->SetScriptClassName(kBlastStarterClass);
    layer->AddChild(starter);
    return;
  }
  // A mission's explosion waits for its gameplay: its level location (made by the mission, so
  // the route names no source and hears every machine) entering GAMEPLAY_START plays it.
  auto* start = PRouteEvent::CreateNamed(kBlastStarter);
  start->SetEventOutName("eStateChanged");
  start->SetEventOutParams("PMissionLevelLocation::GAMEPLAY_START");
  start->SetEventInNode(kBlastTrigger);
  start->SetEventInCommand("import torva; torva.GetEventNode().SetPlay(1)");
  layer->AddChild(start);
}

// The level's script class of the starter: once the layer is initialised it switches the
// explosion's trigger to play.
bool WriteBlastScript(const std::string& dataRoot) {
  std::ostringstream out;
  out << "# Starts the explosion of the level \"" << kLevelName << "\" once its layer is set up.\n"
      << "import torva\n\n\n"
      << "class " << kBlastStarterClass << "(ScriptObject):\n"
      << "    def PostInitOnce(self):\n"
      << "        level = torva.GetCurrentLevel()\n"
      << "        trigger = level.GetDNodeByName(\"" << kBlastTrigger << "\") if level else None\n"
      << "        if trigger:\n"
      << "            trigger.SetPlay(1)\n";
  return WriteStartupScript(dataRoot, kBlastStarterClass, out.str());
}

TiXmlElement* TextElement(TiXmlElement* parent, const char* tag, const char* text) {
  TiXmlElement element(tag);
  element.InsertEndChild(TiXmlText(text));
  return parent->InsertEndChild(element)->ToElement();
}

bool SaveDocument(TiXmlDocument& document, const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  return document.SaveFile(path.c_str()) || Failed(path);
}

// One attribute setter of a definition: the emitter's attribute, the setter class, the value.
struct SSetter {
  const char* attribute;
  const char* type;
  const char* value;
};

// The setters of one emitter shape, each named by the prefix and its attribute.
struct SEmitterSetters {
  const char* prefix;
  std::string target;
  std::vector<SSetter> setters;
};

// A definition whose behaviours are attribute setters of emitter shapes, in order.
TiXmlDocument EmitterDefinition(const char* name, const std::vector<SEmitterSetters>& emitters) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement entity("entity");
  entity.SetAttribute("name", name);
  TiXmlElement internal("Behaviours");
  for (const SEmitterSetters& emitter : emitters) {
    for (const SSetter& setter : emitter.setters) {
      TiXmlElement node("node");
      node.SetAttribute("name", (std::string(emitter.prefix) + setter.attribute).c_str());
      node.SetAttribute("type", setter.type);
      TextElement(&node, "TargetName", emitter.target.c_str());
      TextElement(&node, "TargetAttributeName", setter.attribute);
      TextElement(&node, "StartValue", setter.value);
      TextElement(&node, "EndValue", setter.value);
      internal.InsertEndChild(node);
    }
  }
  entity.InsertEndChild(internal);
  document.InsertEndChild(entity);
  return document;
}

// The character definitions: the buildings, in one category whose geometry is combined.
bool WriteCharDefs(const std::string& root) {
  PBaseArray<PNode> nodes;
  auto* category = new PCementCharCategory;
  category->SetName(kBuildingCategory);
  // Bodies are not merged: the buildings combine only as plain meshes.
  category->SetCombineGeometry(g_buildingBodies ? 0 : 1);
  for (const SBuilding& b : GetBuildings()) {
    auto* definition = new PCementCharDef;
    definition->SetName(b.name.c_str());
    category->AddCharDef(definition);
  }
  nodes.Add(category);
  nodes.Add(FeatureCharDefs());
  nodes.Add(CementGadgetCharDefs());
  AddEditorTileSetCategories(nodes);
  AddEditorTileCategories(nodes);
  const std::string path = root + "resources/cement/chardefs.xml";
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  const bool ok = SaveXmlNodeList(path.c_str(), "CementCharDefs", nodes) || Failed(path);
  for (PNode* node : nodes) {
    delete node;
  }
  return ok;
}

// The template the editor's new-level browser offers: the empty level with its mission.
bool WriteLevelTemplates(const std::string& root) {
  PCementLevelTemplate empty;
  empty.SetName("emptyLevel");
  empty.SetDescription("An empty level with its mission");
  for (const char* layer : {PCementLevel::kNewLevelLayer, PCementLevel::kEmptyMissionLayer}) {
    empty.GetLayers().Add(layer);
  }
  PBaseArray<PNode> nodes;
  nodes.Add(&empty);
  const std::string path = root + "resources/cement/levelTemplates.xml";
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  return SaveXmlNodeList(path.c_str(), "CementLevelTemplates", nodes) || Failed(path);
}

// The explosion's definition: a fast, wide burst of large sprites that fall back under
// gravity, turning from the start colour through the keys as they age; a slow cloud of smoke
// that rises and spreads for longer; a spray of small, fast debris chunks that fall hard. All
// three play whenever the effect shows its character.
TiXmlDocument BlastDefinition() {
  return EmitterDefinition(kBlastEntity, {{"blastSet",
                                           std::string(kBlastModel) + "Shape",
                                           {
                                               {"ParticleCount", "AttributeSetterInt", "120"},
                                               {"LifeSpan", "AttributeSetterFloat", "1.5"},
                                               {"Size", "AttributeSetterFloat", "3"},
                                               {"SizeRandom", "AttributeSetterFloat", "0.4"},
                                               {"EndSizeFactor", "AttributeSetterFloat", "2.5"},
                                               {"Speed", "AttributeSetterFloat", "9"},
                                               {"SpeedRandom", "AttributeSetterFloat", "0.5"},
                                               {"Gravity", "AttributeSetterFloat", "5"},
                                               {"SpreadFactor", "AttributeSetterFloat", "1.2"},
                                               {"ColorAnimation", "AttributeSetterInt", "1"},
                                               {"Play", "AttributeSetterInt", "1"},
                                           }},
                                          {"blastSmokeSet",
                                           std::string(kBlastSmoke) + "Shape",
                                           {
                                               {"ParticleCount", "AttributeSetterInt", "60"},
                                               {"LifeSpan", "AttributeSetterFloat", "3.5"},
                                               {"Size", "AttributeSetterFloat", "4"},
                                               {"SizeRandom", "AttributeSetterFloat", "0.3"},
                                               {"EndSizeFactor", "AttributeSetterFloat", "3"},
                                               {"Speed", "AttributeSetterFloat", "2"},
                                               {"Gravity", "AttributeSetterFloat", "-0.8"},
                                               {"SpreadFactor", "AttributeSetterFloat", "0.6"},
                                               {"ColorMidATime", "AttributeSetterFloat", "0"},
                                               {"ColorMidBTime", "AttributeSetterFloat", "0"},
                                               {"ColorAnimation", "AttributeSetterInt", "1"},
                                               {"Play", "AttributeSetterInt", "1"},
                                           }},
                                          {"blastDebrisSet",
                                           std::string(kBlastDebris) + "Shape",
                                           {
                                               {"ParticleCount", "AttributeSetterInt", "80"},
                                               {"LifeSpan", "AttributeSetterFloat", "1.2"},
                                               {"Size", "AttributeSetterFloat", "0.6"},
                                               {"SizeRandom", "AttributeSetterFloat", "0.5"},
                                               {"EndSizeFactor", "AttributeSetterFloat", "1"},
                                               {"Speed", "AttributeSetterFloat", "14"},
                                               {"SpeedRandom", "AttributeSetterFloat", "0.6"},
                                               {"Gravity", "AttributeSetterFloat", "18"},
                                               {"SpreadFactor", "AttributeSetterFloat", "1.5"},
                                               {"Play", "AttributeSetterInt", "1"},
                                           }}});
}

// The smoke's definition: attribute setters of its character that tune the emitter (a pale
// puff that rises slowly and fades from the second to the last colour key) and, last, start it.
TiXmlDocument SmokeDefinition() {
  return EmitterDefinition(kSmokeEntity, {{"smokeSet",
                                           std::string(kSmokeModel) + "Shape",
                                           {
                                               {"ParticleCount", "AttributeSetterInt", "40"},
                                               {"LifeSpan", "AttributeSetterFloat", "3"},
                                               {"Size", "AttributeSetterFloat", "2.5"},
                                               {"SizeRandom", "AttributeSetterFloat", "0.3"},
                                               {"EndSizeFactor", "AttributeSetterFloat", "2"},
                                               {"Speed", "AttributeSetterFloat", "2.5"},
                                               {"Gravity", "AttributeSetterFloat", "-0.6"},
                                               {"SpreadFactor", "AttributeSetterFloat", "0.25"},
                                               {"ColorMidATime", "AttributeSetterFloat", "0"},
                                               {"ColorMidBTime", "AttributeSetterFloat", "0"},
                                               {"ColorAnimation", "AttributeSetterInt", "1"},
                                               {"Play", "AttributeSetterInt", "1"},
                                           }}});
}

// A mission's gameplay entity: the place-items gameplay "placeItemsGameplay" of the mission's
// type and, for action missions, the inventory.
TiXmlDocument GameplayDefinition(const char* name, const char* gameplayType, bool inventory) {
  TiXmlDocument document;
  document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement entity("entity");
  entity.SetAttribute("name", name);
  TiXmlElement behaviours("Behaviours");
  if (inventory) {
    TiXmlElement items("behaviour");
    items.SetAttribute("type", POstrelInventory::StaticTypeName());
    items.SetAttribute("name", "inventory");
    behaviours.InsertEndChild(items);
  }
  TiXmlElement gameplay("behaviour");
  gameplay.SetAttribute("type", gameplayType);
  gameplay.SetAttribute("name", "placeItemsGameplay");
  behaviours.InsertEndChild(gameplay);
  entity.InsertEndChild(behaviours);
  document.InsertEndChild(entity);
  return document;
}

// The entity list with the building and smoke definitions, and the editor's (empty) attribute
// lists.
bool WriteEntityFiles(const std::string& root) {
  TiXmlDocument list;
  list.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement listRoot("entityList");
  TiXmlElement entry("entity");
  entry.SetAttribute("name", kBuildingEntity);
  listRoot.InsertEndChild(entry);
  TiXmlElement smokeEntry("entity");
  smokeEntry.SetAttribute("name", kSmokeEntity);
  listRoot.InsertEndChild(smokeEntry);
  TiXmlElement blastEntry("entity");
  blastEntry.SetAttribute("name", kBlastEntity);
  listRoot.InsertEndChild(blastEntry);
  for (const char* gameplayName :
       {POstrelMission::kActionGameplayEntity, POstrelMission::kPuzzleGameplayEntity}) {
    TiXmlElement gameplayEntry("entity");
    gameplayEntry.SetAttribute("name", gameplayName);
    listRoot.InsertEndChild(gameplayEntry);
  }
  bool ok = WriteCementGadgetEntities(root, listRoot);
  list.InsertEndChild(listRoot);
  ok = SaveDocument(list, root + "resources/entities/entityList.xml") && ok;
  TiXmlDocument smoke = SmokeDefinition();
  ok = SaveDocument(smoke, root + "resources/entities/" + kSmokeEntity + ".xml") && ok;
  TiXmlDocument blast = BlastDefinition();
  ok = SaveDocument(blast, root + "resources/entities/" + kBlastEntity + ".xml") && ok;

  TiXmlDocument definition;
  definition.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
  TiXmlElement entity("entity");
  entity.SetAttribute("name", kBuildingEntity);
  definition.InsertEndChild(entity);
  ok = SaveDocument(definition, root + "resources/entities/" + kBuildingEntity + ".xml") && ok;
  TiXmlDocument action = GameplayDefinition(POstrelMission::kActionGameplayEntity,
                                            PPlaceItemsAction::StaticTypeName(), true);
  ok = SaveDocument(
           action, root + "resources/entities/" + POstrelMission::kActionGameplayEntity + ".xml") &&
       ok;
  TiXmlDocument puzzle = GameplayDefinition(POstrelMission::kPuzzleGameplayEntity,
                                            PPlaceItemsPuzzle::StaticTypeName(), false);
  ok = SaveDocument(
           puzzle, root + "resources/entities/" + POstrelMission::kPuzzleGameplayEntity + ".xml") &&
       ok;

  const std::string attributes = root + "resources/cement/entityAttributes.xml";
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(attributes).parent_path(), error);
  PBaseArray<PNode> lists;
  AddCementGadgetAttributes(lists);
  ok = (SaveXmlNodeList(attributes.c_str(), "CementEntityAttributes", lists) ||
        Failed(attributes)) &&
       ok;
  for (PNode* node : lists) {
    delete node;
  }
  ok = WriteLevelTemplates(root) && ok;
  return WriteCharDefs(root) && ok;
}

// --- The menu screen ---

constexpr float kButtonHalfWidth = 0.8f;
constexpr float kButtonHalfHeight = 0.2f;

// A quad of half extents x, y in the z = 0 plane facing +z, on material 0.
SMesh RectQuad(float x, float y) {
  SMesh mesh;
  mesh.Quad({-x, -y, 0}, {x, -y, 0}, {-x, y, 0}, {x, y, 0}, {0, 0, 1}, 1, 1, 0);
  return mesh;
}

// A button-sized quad, scaled.
SMesh ButtonQuad(float scale) {
  return RectQuad(kButtonHalfWidth * scale, kButtonHalfHeight * scale);
}

SMesh SquareQuad(float b) { return RectQuad(b, b); }

SImage SolidImage(const unsigned char (&rgb)[3]) {
  SImage image{8, 8, std::vector<uint8_t>(8 * 8 * 4)};
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    image.rgba[i] = rgb[0];
    image.rgba[i + 1] = rgb[1];
    image.rgba[i + 2] = rgb[2];
    image.rgba[i + 3] = 255;
  }
  return image;
}

RwFrame* NamedFrame(RwFrame* parent, const char* name, const PVec3& at, const char* type = "") {
  RwFrame* frame = RwFrame::Create();
  frame->SetName(name);
  if (type[0] != '\0') {
    frame->SetTypeName(type);
  }
  frame->GetModelling().GetPos() = at;
  RwFrame::AddChild(parent, frame);
  return frame;
}

// An atomic of that shape class showing mesh on frame, its material textured by texture and
// named materialName (texture + "Mat" when empty), as many times as the mesh has materials.
void AddAtomic(RwFrame* frame, const char* name, const char* shapeClass, const SMesh& mesh,
               const std::string& texture, const std::string& materialName = "",
               int materials = 1) {
  RpGeometry* geometry =
      RpGeometry::Create(mesh.VertexCount(), int32_t(mesh.triangles.size()), kMeshFlags);
  mesh.Fill(geometry);
  for (int i = 0; i < materials; ++i) {
    RpMaterial* material =
        TexturedMaterial(texture, materialName.empty() ? texture + "Mat" : materialName);
    geometry->AddMaterial(material, -1);
    RpMaterial::Release(material);
  }
  RpAtomic* atomic = RpAtomic::Create();
  atomic->SetName(name);
  atomic->SetTypeName(shapeClass);
  RpAtomic::SetGeometry(atomic, geometry);
  RwShape::SetFrame(atomic, frame);
  RpGeometry::Release(geometry);
}

// The character's packed record "characters/<name>.pcb": its behaviours and its model (the
// objects come from the model's frames when it is read).
bool SavePackedCharacter(const std::string& folder, PCharacter* character, RpClump* clump,
                         const std::vector<PDNode*>& behaviours) {
  character->SetClump(clump);
  if (PObject* root = character->GetRootObject()) {
    character->RemoveChild(root);  // rebuilt from the model when read
  }
  for (PDNode* behaviour : behaviours) {
    character->AddChild(behaviour);
  }
  const std::string path = folder + "characters/" + character->GetName() + ".pcb";
  std::error_code error;
  std::filesystem::create_directories(folder + "characters", error);
  PStream stream;
  const bool ok = stream.OpenWrite(path.c_str()) == 1 && character->WriteToStream(&stream) != 0 &&
                  stream.Close() == 1;
  if (PObject* root = character->GetRootObject()) {
    character->AddChild(root);
  }
  return ok || Failed(path);
}

// A clump whose root frame carries the name.
RpClump* NamedClump(const char* name, RwFrame** root) {
  RpClump* clump = RpClump::Create();
  *root = RwFrame::Create();
  (*root)->SetName(name);
  RpClump::SetFrame(clump, *root);
  return clump;
}

// The engine material a 3D text of the model takes by its material's name: its diffuse is the
// text's colour.
constexpr const char* kPanelTextMaterial = "panelTextMat";
constexpr const char* kCaptionMaterial = "captionTextMat";
PMaterial* TextColourMaterial(const char* name, const unsigned char (&rgb)[3]) {
  PMaterial* material = CreatePMaterial(name);
  material->SetDiffuse(PVec4{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f});
  return material;
}

// A character of that name with the model, the behaviours and the materials (owned by it),
// packed (SavePackedCharacter).
bool SaveNamedCharacter(const std::string& folder, const char* name, RpClump* clump,
                        const std::vector<PDNode*>& behaviours,
                        const std::vector<PMaterial*>& materials = {}) {
  auto* character = new PCharacter;
  character->SetName(name);
  for (PMaterial* material : materials) {
    character->AddMaterial(material);
  }
  const bool ok = SavePackedCharacter(folder, character, clump, behaviours);
  character->FinalCleanup();
  delete character;
  return ok;
}

// The canvas's camera rig: a bare model whose scene file holds the camera object
// "cityCanvasCamera", turned as the level's camera is (its +z away from what it looks at),
// looking from the rig at the blast.
void WriteCanvasCamera(PTokenWriter& w) {
  const PVec3 eye = GetCanvasCameraPosition();
  const PVec3 target = GetBlastPosition();
  PVec3 axis;
  float angle = 0.0f;
  LookRotation(PVec3{0.0f, 0.0f, 0.0f}, PVec3{eye.x - target.x, eye.y - target.y, eye.z - target.z},
               axis, angle);
  w.Begin("Transform", kCanvasCamera);
  w.Field("rotation").Rotation(axis, angle);
  w.Field("shape").Begin("Camera", (std::string(kCanvasCamera) + "Shape").c_str());
  w.Field("focalLength").Float(24.0f);
  w.End();
  w.End();
}

bool WriteCanvasModel(const std::string& folder) {
  const std::vector<SModelMaterial> none;
  const std::vector<SFramePart> centre = {
      {"rigCentre", -1, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt}};
  bool ok = SaveModel(folder, kCanvasCameraRig,
                      PartsClump(kCanvasCameraRig, centre, kLitModelFlags, none), none, {},
                      &WriteCanvasCamera);
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(kCanvasModel, &root);
  RwFrame* post = NamedFrame(root, "canvasPost", PVec3{0.0f, 0.0f, 0.0f});
  AddAtomic(post, "canvasPostShape", "Mesh", RectQuad(0.1f, 1.0f), kMirrorMaterial);
  RwFrame* screen = NamedFrame(root, kCanvasPanel, PVec3{0.0f, 1.0f + kCanvasHalfHeight, 0.0f});
  AddAtomic(screen, (std::string(kCanvasPanel) + "Shape").c_str(), "Mesh",
            RectQuad(kCanvasHalfWidth, kCanvasHalfHeight), kMirrorMaterial, kCanvasMaterial);
  PMaterial* material = CreatePMaterial(kCanvasMaterial);
  material->SetCanvasCameraName(kCanvasCamera);
  return SaveNamedCharacter(folder, kCanvasModel, clump, {}, {material}) && ok;
}

// A button style of that size: a state switch with one look per state ("disabled" left out:
// DISABLED shows the enabled look), a pick quad and a caption text.
bool WriteButtonStyle(const std::string& folder, const char* name, float size) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(name, &root);
  RwFrame* states = NamedFrame(root, "stateSwitch", PVec3{0, 0, 0}, "ObjSwitch");
  const struct {
    const char* name;
    const char* texture;
    float scale;
  } looks[] = {{"enabled", kTextureMenuEnabled, 1.0f},
               {"highlighted", kTextureMenuHighlighted, 1.1f},
               {"pressed", kTextureMenuPressed, 0.95f}};
  for (const auto& look : looks) {
    RwFrame* frame = NamedFrame(states, look.name, PVec3{0, 0, 0});
    AddAtomic(frame, (std::string(look.name) + "Shape").c_str(), "Mesh",
              ButtonQuad(look.scale * size), look.texture);
  }
  RwFrame* pick = NamedFrame(root, "collisionMesh", PVec3{0, 0, 0});
  AddAtomic(pick, "collisionMeshShape", "CollisionMesh", ButtonQuad(size), kTextureMenuEnabled);
  // The caption's glyphs take the height of its square box.
  RwFrame* caption = NamedFrame(root, "caption", PVec3{kCaptionX * size, 0.0f, 0.05f});
  AddAtomic(caption, "captionText", "3DText", SquareQuad(kCaptionHalfHeight * size),
            kTextureMenuEnabled, kCaptionMaterial);
  auto* style = PMenuItemStyle::CreateNamed("buttonStyle");
  return SaveNamedCharacter(folder, name, clump, {style},
                            {TextColourMaterial(kCaptionMaterial, kCaptionColour)});
}

// The menu's character; the city menu of the menus' tests also has a slider, a radio and the
// menu character that shows it.
bool WriteMenuCharacters(const std::string& folder, bool cityMenu = false) {
  bool ok = true;
  // The styles of the buttons and of the radio's options (smaller).
  for (const auto& [name, size] :
       {std::pair{kMenuStyle, 1.0f}, std::pair{kRadioStyle, kRadioScale}}) {
    ok = WriteButtonStyle(folder, name, size) && ok;
  }
  // The slider's style: a bar look per state, the bar as pick mesh, the two ends of the
  // marker's way (the bar's ends) and the marker itself.
  {
    RpClump* clump = RpClump::Create();
    RwFrame* root = RwFrame::Create();
    root->SetName(kSliderStyle);
    RpClump::SetFrame(clump, root);
    RwFrame* states = NamedFrame(root, "stateSwitch", PVec3{0, 0, 0}, "ObjSwitch");
    const struct {
      const char* name;
      const char* texture;
    } looks[] = {{"enabled", kTextureMenuEnabled},
                 {"highlighted", kTextureMenuHighlighted},
                 {"pressed", kTextureMenuHighlighted}};
    for (const auto& look : looks) {
      RwFrame* frame = NamedFrame(states, look.name, PVec3{0, 0, 0});
      AddAtomic(frame, (std::string(look.name) + "Shape").c_str(), "Mesh",
                RectQuad(kSliderHalfWidth, kSliderHalfHeight), look.texture);
    }
    RwFrame* pick = NamedFrame(root, "collisionMesh", PVec3{0, 0, 0});
    AddAtomic(pick, "collisionMeshShape", "CollisionMesh",
              RectQuad(kSliderHalfWidth, kSliderHalfHeight), kTextureMenuEnabled);
    NamedFrame(root, "markerStart", PVec3{-kSliderHalfWidth, 0.0f, 0.02f});
    NamedFrame(root, "markerEnd", PVec3{kSliderHalfWidth, 0.0f, 0.02f});
    RwFrame* marker = NamedFrame(root, "marker", PVec3{0.0f, 0.0f, 0.02f});
    AddAtomic(marker, "markerShape", "Mesh", ButtonQuad(0.15f), kTextureMenuPressed);
    auto* character = new PCharacter;
    character->SetName(kSliderStyle);
    auto* style = PMenuItemSliderStyle::CreateNamed("sliderStyle");
    ok = SavePackedCharacter(folder, character, clump, {style}) && ok;
    character->FinalCleanup();
    delete character;
  }
  // The menu: a transform object per button, top to bottom, and the three items.
  {
    RwFrame* root = nullptr;
    RpClump* clump = NamedClump(kMenuName, &root);
    std::vector<PDNode*> items;
    const MenuButtons& buttons = GetMenuButtons();
    for (const SMenuButton& button : buttons) {
      NamedFrame(root, button.name, PVec3{0.0f, button.y, 0.0f});
      auto* item = PMenuItemButton::CreateNamed(button.name);
      item->SetPressedEvent(button.event);
      item->SetStyleName(kMenuStyle);
      item->SetText(button.text);
      items.push_back(item);
    }
    if (cityMenu) {
      // The city's menu also has a slider and a radio row under the buttons.
      NamedFrame(root, kCitySlider, PVec3{0.0f, kCitySliderY, 0.0f});
      auto* slider = PMenuItemSlider::CreateNamed(kCitySlider);
      slider->SetStyleName(kSliderStyle);
      items.push_back(slider);
      for (int i = 0; i < kCityRadioSize; ++i) {
        NamedFrame(root, (std::string(kCityRadio) + std::to_string(i)).c_str(),
                   PVec3{kCityRadioSpacing * float(i - 1), kCityRadioY, 0.0f});
      }
      auto* radio = PMenuItemRadio::CreateNamed(kCityRadio);
      radio->SetStyleName(kRadioStyle);
      radio->SetSize(kCityRadioSize);
      radio->SetLayout(PMenuItem::kHorizontal);
      items.push_back(radio);
      items.push_back(PMenuCharacter::CreateNamed(kCityMenuCharacter));
    }
    ok = SaveNamedCharacter(folder, kMenuName, clump, items) && ok;
  }
  RpAtomic::EmptyInstanceTable();
  return ok;
}

// The menu screen's world: a dark backdrop behind the buttons, whose box holds the whole menu.
RpWorld* MenuBackdropWorld() {
  const RwBBox box{PVec3{3.0f, 2.0f, 0.5f}, PVec3{-3.0f, -2.0f, -1.5f}};
  RpWorld* world = RpWorld::Create(&box);
  SMesh mesh;
  mesh.Quad({-3, -2, -1}, {3, -2, -1}, {-3, 2, -1}, {3, 2, -1}, {0, 0, 1}, 1, 1, 0);
  // A floor below the buttons, reaching past them towards the camera.
  mesh.Quad({-3, -2, -1}, {3, -2, -1}, {-3, -2, 2}, {3, -2, 2}, {0, 1, 0}, 1, 1, 0);
  AddSector(world, mesh);
  RpMaterial* material = TexturedMaterial(kTextureMenuBackdrop);
  RpWorld::AddMaterial(world, material);
  RpMaterial::Release(material);
  return world;
}

// The menu screen's scene file: a camera looking at the menu down -z, a light and the menu's
// char ref.
bool WriteMenuSceneFile(const std::string& path) {
  PTokenWriter w;
  w.Begin("Transform", kMenuCamera);
  w.Field("translation").Vec3(PVec3{0.0f, 0.0f, kMenuCameraDistance});
  w.Field("shape").Begin("Camera", (std::string(kMenuCamera) + "Shape").c_str());
  w.Field("focalLength").Float(35.0f);
  w.Field("horizontalAperture").Float(36.0f / 25.4f);
  w.End();
  w.End();
  w.Begin("Transform", "menuLight");
  w.Field("shape").Begin("AmbientLight", "menuLightShape");
  w.Field("intensity").Float(1.0f);
  w.Field("color").Vec3(1.0f, 1.0f, 1.0f);
  w.End();
  w.End();
  w.Begin("CharacterRef", kMenuName);
  w.Field("characterFileName").String(kMenuName);
  w.End();
  return w.Save(path.c_str()) || Failed(path);
}

}  // namespace

const std::array<SDialogButton, 3>& GetDialogButtons() {
  static const std::array<SDialogButton, 3> buttons = {SDialogButton{"btn0", "OK", 0.0f},
                                                       SDialogButton{"btn1", "Yes", -0.9f},
                                                       SDialogButton{"btn2", "No", 0.9f}};
  return buttons;
}

const MenuButtons& GetMenuButtons() {
  static const MenuButtons buttons = {SMenuButton{"btnPlay", "Play", "play", 0.6f},
                                      SMenuButton{"btnOptions", "Options", "options", 0.0f},
                                      SMenuButton{"btnQuit", "Quit", "quit", -0.6f}};
  return buttons;
}

std::string GetMenuLevelFolder() { return std::string("levels/") + kMenuLevel + "/"; }

// The button looks' textures, for the dictionary of a level that shows the menu (its char
// refs leave textures to the level's dictionary).
struct SMenuTexture {
  const char* name;
  unsigned char rgb[3];
};
// The button looks and the dialog's panel.
constexpr SMenuTexture kMenuTextures[] = {{kTextureMenuEnabled, {110, 110, 120}},
                                          {kTextureMenuHighlighted, {240, 200, 40}},
                                          {kTextureMenuPressed, {230, 110, 30}},
                                          {kTextureMenuDialog, {30, 40, 110}}};

void AddMenuTextures(DictionaryBuilder& textures) {
  for (const SMenuTexture& texture : kMenuTextures) {
    textures.Add(texture.name, SolidImage(texture.rgb));
  }
  const unsigned char maroon[3] = {120, 30, 30};
  textures.Add(kTextureMenuWarning, SolidImage(maroon));
}

// A panel quad (half extents w, h) behind the 3D texts "textHead" and "textMessage", which
// start at x and stand at their heights.
void AddPanelWithTexts(RwFrame* root, float w, float h, const char* texture, float x, float headY,
                       float messageY) {
  RwFrame* panel = NamedFrame(root, "panel", PVec3{0.0f, 0.0f, -0.1f});
  SMesh quad;
  quad.Quad({-w, -h, 0}, {w, -h, 0}, {-w, h, 0}, {w, h, 0}, {0, 0, 1}, 1, 1, 0);
  AddAtomic(panel, "panelShape", "Mesh", quad, texture);
  for (const char* text : {"textHead", "textMessage"}) {
    const float y = std::strcmp(text, "textHead") == 0 ? headY : messageY;
    RwFrame* frame = NamedFrame(root, text, PVec3{x, y, 0.05f});
    // A square box: the glyphs take its height and keep their proportions.
    AddAtomic(frame, (std::string(text) + "Shape").c_str(), "3DText",
              SquareQuad(kDialogTextHalfHeight), kTextureMenuEnabled, kPanelTextMaterial);
  }
}

// The hint dialog "menuDialog": a panel behind two text lines and the three buttons, styled
// like the menu's.
bool WriteDialogCharacter(const std::string& folder) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(kDialogCharacter, &root);
  AddPanelWithTexts(root, 1.9f, 0.8f, kTextureMenuDialog, kDialogTextX, kDialogHeadY,
                    kDialogMessageY);
  std::vector<PDNode*> items;
  for (const SDialogButton& button : GetDialogButtons()) {
    NamedFrame(root, button.name, PVec3{button.x, kDialogButtonY, 0.0f});
    // Buttons, so that the keys' confirm presses the highlighted answer as a click does.
    auto* item = PMenuItemButton::CreateNamed(button.name);
    item->SetStyleName(kMenuStyle);
    item->SetText(button.text);
    items.push_back(item);
  }
  return SaveNamedCharacter(folder, kDialogCharacter, clump, items,
                            {TextColourMaterial(kPanelTextMaterial, kPanelTextColour)});
}

// The hint dialog; the warning panel "menuWarning" with its icon switch; and the menu cursor
// "menuCursor": a small marker carrying the cursor.
bool WriteDialogAndCursorCharacters(const std::string& folder) {
  bool ok = WriteDialogCharacter(folder);
  {
    RwFrame* root = nullptr;
    RpClump* clump = NamedClump(kWarningCharacter, &root);
    AddPanelWithTexts(root, kWarningHalfWidth, kWarningHalfHeight, kTextureMenuWarning,
                      kWarningTextX, kWarningHeadY, kWarningMessageY);
    RwFrame* icons =
        NamedFrame(root, "iconSwitch", PVec3{kWarningIconX, kWarningIconY, 0.05f}, "ObjSwitch");
    NamedFrame(icons, "none", PVec3{0, 0, 0});
    RwFrame* save = NamedFrame(icons, "save", PVec3{0, 0, 0});
    SMesh mark;
    mark.Quad({-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {-0.1f, 0.1f, 0}, {0.1f, 0.1f, 0}, {0, 0, 1}, 1,
              1, 0);
    AddAtomic(save, "saveShape", "Mesh", mark, kTextureMenuHighlighted);
    ok = SaveNamedCharacter(folder, kWarningCharacter, clump, {},
                            {TextColourMaterial(kPanelTextMaterial, kPanelTextColour)}) &&
         ok;
  }
  {
    RwFrame* root = nullptr;
    RpClump* clump = NamedClump(kCursorCharacter, &root);
    RwFrame* marker = NamedFrame(root, "marker", PVec3{0.0f, 0.0f, 0.0f});
    SMesh quad;
    quad.Quad({0, -0.08f, 0}, {0.06f, -0.08f, 0}, {0, 0, 0}, {0.06f, 0, 0}, {0, 0, 1}, 1, 1, 0);
    AddAtomic(marker, "markerShape", "Mesh", quad, kTextureMenuPressed);
    auto* cursor = PMenuCursor::CreateNamed("menuCursorBehaviour");
    ok = SaveNamedCharacter(folder, kCursorCharacter, clump, {cursor}) && ok;
  }
  RpAtomic::EmptyInstanceTable();
  return ok;
}

// The screen camera "cameraScreen" of a screen layer, looking down -z from the menu's distance.
void AddScreenCamera(PLayer* layer) {
  auto* camera = new PObject;
  camera->SetName(kScreenCamera);
  camera->CreateFrame();
  camera->SetPosition(PVec3{0.0f, 0.0f, kMenuCameraDistance});
  camera->SetShape(CreatePCamera((std::string(kScreenCamera) + "Shape").c_str()));
  layer->AddChild(camera);
}

// The city's screen layer "commonScreenLayer": the screen camera, the menu's char ref when the
// layer has a menu, and the menu helper's dialog, warning and cursor.
bool WriteCityScreenLayer(const std::string& folder, bool withMenu) {
  PLayer* layer = PLayer::Create(kCityScreenLayer);
  AddScreenCamera(layer);
  if (withMenu) {
    POCharRef* menu = POCharRef::CreateNamed(kCityMenu);
    menu->CreateFrame();
    menu->SetCharFileName(kMenuName);
    layer->AddChild(menu);
  }
  const bool ok = WriteKitDialogs(folder, layer);
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

bool WriteMenuScreen(const std::string& dataRoot) {
  const std::string folder = dataRoot + GetMenuLevelFolder();
  bool ok = WriteMenuCharacters(folder);
  DictionaryBuilder textures;
  AddMenuTextures(textures);
  const unsigned char navy[3] = {20, 24, 60};
  textures.Add(kTextureMenuBackdrop, SolidImage(navy));
  ok = textures.Save(folder + kSceneName + "_textures.dic") && ok;
  RpWorld* world = MenuBackdropWorld();
  // The scene's worlds are those of its name.
  ok = SaveRecord(folder + kMenuScene + ".bwi", *world) && ok;
  ok = SaveRecord(folder + kMenuScene + ".bsx", *world) && ok;
  RpWorld::Release(world);
  ok = WriteMenuSceneFile(folder + kMenuScene + ".pra") && ok;
  return ok;
}

std::string GetLevelFolder() { return std::string("levels/") + kLevelName + "/"; }

bool WriteCommonLayer(const std::string& dataRoot) {
  PLayer* layer = PLayer::Create(kCommonLayer);
  // The level's own bloom, on from the start of a mission.
  layer->AddChild(PBloom::CreateNamed("bloomBaseEffect|bloom"));
  AddDayCycleNodes(layer);
  return WriteLayerFiles(dataRoot, layer, nullptr);
}

namespace {

// Empty layers of those names (filled by the content that uses them).
bool WriteEmptyLayers(const std::string& folder, std::initializer_list<const char*> names) {
  bool ok = true;
  for (const char* name : names) {
    ok = WriteLayerFiles(folder, PLayer::Create(name), nullptr) && ok;
  }
  return ok;
}

// --- The mission's score screens: the points HUD, the briefing, the in-game menu and the
// floating score ---

constexpr int kScoreFXInstances = 4;
constexpr const char* kHudTextMaterial = "hudTextMat";
constexpr const char* kHudBarMaterial = "hudBarMat";
constexpr const char* kHudTextTexture = kScreenTextures[0];
constexpr const char* kHudBarTexture = kScreenTextures[1];
constexpr float kHudTextHalfHeight = 0.09f;
// The dialog HUD's reward icon for debris.
constexpr const unsigned char kDebrisColour[3] = {139, 110, 78};

// One object of a screen model: its frame name, where it sits, and a 3D text or a bar quad
// (from its left end) on it; neither for a plain frame or an object switch.
struct SScreenPart {
  enum Kind { kText, kBar, kPlain, kPlane, kSwitch } kind;
  const char* name;
  PVec3 at;
  float scale = 1.0f;
  const char* parent = "";  // an earlier part of the menu, "" for the root
  const char* type = "";    // the frame's object class ("" a plain object)
};

// A clip of an animation block: its name and frame range.
struct SScreenClip {
  const char* name;
  float start, end;
};

// The model "<name>" of those parts, with its two materials and their textures, and the
// further textures its screen sets by name.
bool SaveScreenModel(const std::string& folder, const char* name,
                     const std::vector<SScreenPart>& parts, SceneExtras extras,
                     std::vector<SModelTexture> textures = {}) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(name, &root);
  std::map<std::string, RwFrame*> frames;
  for (const SScreenPart& part : parts) {
    const auto parent = frames.find(part.parent);
    RwFrame* frame = NamedFrame(parent != frames.end() ? parent->second : root, part.name, part.at,
                                part.kind == SScreenPart::kSwitch ? "PObjSwitch" : "");
    frames[part.name] = frame;
    const std::string shape = std::string(part.name) + "Shape";
    if (part.kind == SScreenPart::kText) {
      // A square box: the glyphs take its height.
      AddAtomic(frame, shape.c_str(), "3DText", SquareQuad(kHudTextHalfHeight * part.scale),
                kHudTextTexture, kHudTextMaterial);
    } else if (part.kind == SScreenPart::kBar) {
      SMesh bar;
      bar.Quad({0, -0.03f, 0}, {1, -0.03f, 0}, {0, 0.03f, 0}, {1, 0.03f, 0}, {0, 0, 1}, 1, 1, 0);
      AddAtomic(frame, shape.c_str(), "Mesh", bar, kHudBarTexture, kHudBarMaterial);
    } else if (part.kind == SScreenPart::kPlane) {
      // A square icon whose texture the screen sets.
      AddAtomic(frame, shape.c_str(), "ShapePlane", SquareQuad(kHudTextHalfHeight * part.scale),
                kHudBarTexture, kHudBarMaterial);
    }
  }
  const unsigned char white[3] = {255, 255, 255};
  const unsigned char cyan[3] = {59, 235, 223};
  textures.insert(textures.begin(),
                  {{kHudTextTexture, SolidImage(white)}, {kHudBarTexture, SolidImage(cyan)}});
  const bool ok = SaveModel(
      folder, name, clump, {{kHudTextMaterial, kHudTextTexture}, {kHudBarMaterial, kHudBarTexture}},
      textures, extras);
  RpAtomic::EmptyInstanceTable();
  return ok;
}

// An animation block "control" of those clips (30 frames a second) over one channel that turns
// the target about z through the keys (frame, angle).
void WriteScreenAnimation(PTokenWriter& w, const char* control,
                          const std::vector<SScreenClip>& clips, const char* target,
                          const std::vector<std::pair<float, float>>& keys) {
  w.Begin("AniBlock", control);
  w.Field("clips").Int(int32_t(clips.size()));
  for (const SScreenClip& clip : clips) {
    w.String(clip.name).Float(clip.start).Float(clip.end).Float(30.0f);
  }
  w.End();
  w.Begin("AniChannel", (std::string(control) + "Turn").c_str());
  w.Field("anim").Begin("AniQuat");
  w.Field("keys").Int(int32_t(keys.size()));
  for (const auto& key : keys) {
    w.Float(key.first);
  }
  w.Field("values").Int(int32_t(keys.size()));
  for (const auto& key : keys) {
    w.Rotation(PVec3{0.0f, 0.0f, 1.0f}, key.second);
  }
  w.End();
  w.Field("target").String(target);
  w.Field("targetAttr").String("Rotation");
  w.Field("aniControl").String(control);
  w.End();
}

// The points HUD's clips: the multiplier stands still ("idle") or spins once ("levelUp"), the
// points and the building counter give a short nod ("pointsAni", "percentage").
void WritePointsHudAnimation(PTokenWriter& w) {
  constexpr float kTurn = 6.2831853f;
  WriteScreenAnimation(
      w, "comboControl", {{"idle", 0, 10}, {"levelUp", 10, 30}}, "comboMultiplierText",
      {{0, 0}, {10, 0}, {15, kTurn / 4}, {20, kTurn / 2}, {25, kTurn * 0.75f}, {30, kTurn}});
  WriteScreenAnimation(w, "pointsControl", {{"pointsAni", 0, 10}}, "pointsText",
                       {{0, 0}, {5, 0.08f}, {10, 0}});
  WriteScreenAnimation(w, "percentageControl", {{"percentage", 0, 10}}, "txtGreenIslands",
                       {{0, 0}, {5, 0.08f}, {10, 0}});
}

// The briefing's clips: the contract waits ("startIdle") and is signed ("signIt", a half turn of
// the goal's line).
void WriteBriefingAnimation(PTokenWriter& w) {
  WriteScreenAnimation(w, "aniControl", {{"startIdle", 0, 10}, {"signIt", 10, 40}}, "txtGoal",
                       {{0, 0}, {10, 0}, {25, 0.2f}, {40, 0}});
}

// A player of the named controller.
PAniPlayer* ScreenPlayer(const char* name, const char* control) {
  auto* player = PAniPlayer::CreateNamed(name);
  player->SetAniControlTarget(control);
  return player;
}

bool AddGameplayHuds(const std::string& folder, PLayer* layer, bool writeModels);

// "commonActionScreens": the points HUD at the screen's top left. Its character holds the
// points, the two multiplier texts over the bar, the help, five history lines and the building
// counter, and the players of its clips.
bool WriteActionScreens(const std::string& folder) {
  std::vector<SScreenPart> parts = {
      {SScreenPart::kText, "pointsText", PVec3{0.0f, 0.0f, 0.0f}, 1.6f},
      {SScreenPart::kBar, "comboMattePlane", PVec3{0.0f, -0.3f, 0.0f}},
      {SScreenPart::kText, "comboMultiplierTextOverlay", PVec3{1.1f, -0.3f, 0.01f}},
      {SScreenPart::kText, "comboMultiplierText", PVec3{1.1f, -0.3f, 0.02f}},
      {SScreenPart::kPlain, "help", PVec3{0.0f, -1.4f, 0.0f}},
      {SScreenPart::kText, "txtGreenIslands", PVec3{0.0f, -0.5f, 0.0f}},
  };
  for (int i = 0; i < 5; ++i) {
    static const char* const kHistory[] = {"txtHistory0", "txtHistory1", "txtHistory2",
                                           "txtHistory3", "txtHistory4"};
    parts.push_back({SScreenPart::kText, kHistory[i], PVec3{0.0f, -0.7f - 0.15f * float(i), 0.0f}});
  }
  bool ok = SaveScreenModel(folder, kPointsHud, parts, &WritePointsHudAnimation);
  ok = WriteCompanionEntity(folder, kPointsHud,
                            {ScreenPlayer("comboMultiplierAniPlayer", "comboControl"),
                             ScreenPlayer("pointsAniPlayer", "pointsControl"),
                             ScreenPlayer("percentageAniPlayer", "percentageControl"),
                             PMenuPointsHUD::CreateNamed("pointsHUDMenu")}) &&
       ok;
  PLayer* layer = PLayer::Create("commonActionScreens");
  POCharRef* hud = POCharRef::CreateNamed(kPointsHud);
  hud->CreateFrame();
  hud->SetPosition(PVec3{-2.6f, 1.7f, 0.5f});
  hud->SetCharFileName(kPointsHud);
  layer->AddChild(hud);
  ok = AddGameplayHuds(folder, layer, true) && ok;
  ok = WriteItemHuds(folder, layer) && ok;
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

// The context HUD: its model holds the anchors of its column of buttons (the first button at
// the start, the second at the end; the touch twins sit further in), and the button model
// "contextHUDOption" an icon per item type (the UFO's among them), the marker and option texts, the
// forbidden icon and where the text goes without an icon.
bool WriteContextHud(const std::string& folder) {
  bool ok = SaveScreenModel(
      folder, kContextHud,
      {{SScreenPart::kPlain, PContextHUD::kStartAnchor, PVec3{0.0f, 0.0f, 0.0f}},
       {SScreenPart::kPlain, PContextHUD::kEndAnchor, PVec3{0.0f, -0.25f, 0.0f}},
       {SScreenPart::kPlain, PContextHUD::kStartAnchorTouch, PVec3{-0.2f, 0.4f, 0.0f}},
       {SScreenPart::kPlain, PContextHUD::kEndAnchorTouch, PVec3{-0.2f, 0.05f, 0.0f}}},
      nullptr);
  ok = WriteCompanionEntity(folder, kContextHud, PContextHUD::CreateNamed("contextHUDMenu")) && ok;
  std::vector<SScreenPart> parts = {
      {SScreenPart::kSwitch, "optionSwitch", PVec3{0.0f, 0.0f, 0.0f}},
      {SScreenPart::kText, "buttonText", PVec3{-0.15f, 0.0f, 0.0f}, 0.8f},
      {SScreenPart::kText, "itemText", PVec3{0.15f, 0.0f, 0.0f}, 0.8f},
      {SScreenPart::kPlane, "forbiddenIcon", PVec3{0.0f, 0.0f, 0.01f}, 0.6f},
      {SScreenPart::kPlain, "textPosNoOption", PVec3{0.0f, 0.0f, 0.0f}},
  };
  static std::vector<std::string> icons;
  icons.clear();
  for (int type = 0; type < PActionItem::kTypeCount; ++type) {
    icons.emplace_back(PActionItem::ItemTypeToName(type));
  }
  for (const std::string& icon : icons) {
    parts.push_back(
        {SScreenPart::kPlane, icon.c_str(), PVec3{0.0f, 0.0f, 0.0f}, 0.8f, "optionSwitch"});
  }
  ok = SaveScreenModel(folder, kContextHudOption, parts, nullptr) && ok;
  return WriteCompanionEntity(folder, kContextHudOption,
                              PContextHUDOption::CreateNamed("contextHUDOptionMenu")) &&
         ok;
}

// The context, dialog and place-items HUDs of a mission's screens: their models (written once)
// and their char refs in the layer. The dialog HUD shows one text and its dialog definitions,
// the place-items HUD its four texts and the fail countdown in its group.
bool AddGameplayHuds(const std::string& folder, PLayer* layer, bool writeModels) {
  bool ok = true;
  if (writeModels) {
    ok = WriteContextHud(folder) && ok;
    ok =
        SaveScreenModel(
            folder, kDialogHud,
            {{SScreenPart::kText, "dialogText", PVec3{0.0f, 0.0f, 0.0f}},
             {SScreenPart::kPlane, "rewardIcon", PVec3{-0.3f, -0.3f, 0.0f}},
             {SScreenPart::kText, "rewardText", PVec3{-0.1f, -0.3f, 0.0f}},
             {SScreenPart::kSwitch, "dialogItemSwitchGroup", PVec3{-0.3f, 0.3f, 0.0f}},
             {SScreenPart::kPlane, "pauseDefault", PVec3{0.0f, 0.0f, 0.0f}, 1.0f,
              "dialogItemSwitchGroup"},
             {SScreenPart::kPlain, "empty", PVec3{0.0f, 0.0f, 0.0f}, 1.0f, "dialogItemSwitchGroup"},
             {SScreenPart::kPlane, "pauseDialogGroup", PVec3{0.6f, -0.3f, 0.0f}},
             {SScreenPart::kPlane, "btnPrev", PVec3{-0.6f, -0.5f, 0.0f}},
             {SScreenPart::kPlane, "btnNext", PVec3{0.6f, -0.5f, 0.0f}},
             {SScreenPart::kText, "txtBrowser", PVec3{0.0f, -0.5f, 0.0f}}},
            nullptr, {{kDebrisIcon, SolidImage(kDebrisColour)}}) &&
        ok;
    ok = WriteCompanionEntity(folder, kDialogHud, PDialogHUD::CreateNamed("dialogHUDMenu")) && ok;
    ok = SaveScreenModel(folder, kPlaceItemsHud,
                         {{SScreenPart::kText, "titleText", PVec3{0.0f, 0.0f, 0.0f}},
                          {SScreenPart::kText, "timerText", PVec3{0.0f, -0.3f, 0.0f}},
                          {SScreenPart::kText, "gameStateText", PVec3{0.0f, -0.6f, 0.0f}},
                          {SScreenPart::kText, "missionTargetCounter", PVec3{0.0f, -0.9f, 0.0f}},
                          {SScreenPart::kPlain, PMenuPlaceItemsHUD::kFailCountdownGroup,
                           PVec3{-1.4f, -1.6f, 0.0f}},
                          {SScreenPart::kText, "failCountdownText", PVec3{0.0f, 0.0f, 0.0f}, 1.6f,
                           PMenuPlaceItemsHUD::kFailCountdownGroup}},
                         nullptr) &&
         ok;
    ok = WriteCompanionEntity(folder, kPlaceItemsHud,
                              PMenuPlaceItemsHUD::CreateNamed("placeItemsHUDMenu")) &&
         ok;
  }
  struct SHud {
    const char* name;
    PVec3 at;
  };
  for (const SHud& hud :
       {SHud{kContextHud, PVec3{2.0f, -0.6f, 0.5f}}, SHud{kDialogHud, PVec3{-1.0f, -1.5f, 0.5f}},
        SHud{kPlaceItemsHud, PVec3{1.4f, 1.7f, 0.5f}}}) {
    POCharRef* charRef = POCharRef::CreateNamed(hud.name);
    charRef->CreateFrame();
    charRef->SetPosition(hud.at);
    charRef->SetCharFileName(hud.name);
    layer->AddChild(charRef);
  }
  return ok;
}

// "commonPuzzleScreens": the points HUD and the gameplay HUDs of puzzle missions.
bool WritePuzzleScreens(const std::string& folder) {
  PLayer* layer = PLayer::Create("commonPuzzleScreens");
  POCharRef* points = POCharRef::CreateNamed(kPointsHud);
  points->CreateFrame();
  points->SetPosition(PVec3{-2.6f, 1.7f, 0.5f});
  points->SetCharFileName(kPointsHud);
  layer->AddChild(points);
  const bool ok = AddGameplayHuds(folder, layer, false);
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

// --- The end of a mission: the results, the end dialog, the pause menu and the selection ---

// One button of a mission menu: its item, the text key of its caption, its pressed event, the
// row item that holds it ("" for the menu itself) and where it sits.
struct SMissionButton {
  const char* name;
  const char* textKey;
  const char* event;
  const char* row;
  PVec3 at;
};

// A packed menu character of that name: a frame and a button item per button, a horizontal
// row item per row name (in that order, ahead of the buttons), a 3D text per text part, the
// further items, and the menu character that shows it.
bool SaveMissionMenu(const std::string& folder, const char* name,
                     const std::vector<SMissionButton>& buttons,
                     const std::vector<const char*>& rows, const std::vector<SScreenPart>& texts,
                     std::vector<PDNode*> items, PMenuCharacter* shows) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(name, &root);
  std::vector<std::pair<std::string, RwFrame*>> frames;
  for (const SScreenPart& text : texts) {
    RwFrame* parent = root;
    for (const auto& [frameName, frame] : frames) {
      parent = frameName == text.parent ? frame : parent;
    }
    RwFrame* frame = NamedFrame(parent, text.name, text.at, text.type);
    frames.emplace_back(text.name, frame);
    if (text.kind != SScreenPart::kPlain) {
      AddAtomic(frame, (std::string(text.name) + "Shape").c_str(), "3DText",
                SquareQuad(kHudTextHalfHeight * text.scale), kTextureMenuEnabled,
                kPanelTextMaterial);
    }
  }
  std::vector<PDNode*> nodes;
  for (const char* rowName : rows) {
    auto* row = PMenuItem::CreateNamed(rowName);
    row->SetLayout(PMenuItem::kHorizontal);
    nodes.push_back(row);
  }
  for (const SMissionButton& button : buttons) {
    NamedFrame(root, button.name, button.at);
    auto* item = PMenuItemButton::CreateNamed(button.name);
    item->SetPressedEvent(button.event);
    item->SetStyleName(kMenuStyle);
    item->SetTextKey(button.textKey);
    if (button.row[0] != '\0') {
      item->SetParentItemName(button.row);
    }
    nodes.push_back(item);
  }
  nodes.insert(nodes.end(), items.begin(), items.end());
  nodes.push_back(shows);
  const bool ok = SaveNamedCharacter(folder, name, clump, nodes,
                                     {TextColourMaterial(kPanelTextMaterial, kPanelTextColour)});
  RpAtomic::EmptyInstanceTable();
  return ok;
}

// The results' clips: the rank symbol waits ("idle"), turns in ("showRanking") and rocks while
// the screen waits ("rankingIdle").
void WriteResultsAnimation(PTokenWriter& w) {
  WriteScreenAnimation(
      w, "aniControl", {{"idle", 0, 10}, {"showRanking", 10, 30}, {"rankingIdle", 30, 50}},
      "rankSwitch",
      {{0, 0}, {10, 0}, {20, 3.1415927f}, {30, 6.2831853f}, {40, 6.4f}, {50, 6.2831853f}});
}

// The results screen's model: a text per row value, the total, the ranking help and the
// account; the rank switch with a symbol per rank (brighter for the better ranks) and the
// capped one.
bool SaveResultsModel(const std::string& folder) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(kResultsScreen, &root);
  const struct {
    const char* name;
    PVec3 at;
    float scale;
  } texts[] = {
      {"txtGamePoints", {0.4f, 1.3f, 0.0f}, 1.0f},
      {"txtContract", {-2.2f, 1.0f, 0.0f}, 1.0f},
      {"txtContractPoints", {0.4f, 1.0f, 0.0f}, 1.0f},
      {"txtTime", {-2.2f, 0.7f, 0.0f}, 1.0f},
      {"txtTimeCount", {-1.2f, 0.7f, 0.0f}, 1.0f},
      {"txtTimePoints", {0.4f, 0.7f, 0.0f}, 1.0f},
      {"txtItem", {-2.2f, 0.4f, 0.0f}, 1.0f},
      {"txtItemCount", {-1.2f, 0.4f, 0.0f}, 1.0f},
      {"txtItemPoints", {0.4f, 0.4f, 0.0f}, 1.0f},
      {"txtSurvivalMissions", {-2.2f, 0.1f, 0.0f}, 1.0f},
      {"txtSurvivalMissionsCount", {-1.2f, 0.1f, 0.0f}, 1.0f},
      {"txtSurvivalMissionsPoints", {0.4f, 0.1f, 0.0f}, 1.0f},
      {"txtTotalPoints", {0.4f, -0.3f, 0.0f}, 1.6f},
      {"txtRankingHelp", {-2.2f, -0.8f, 0.0f}, 0.9f},
      {"txtAccount", {-2.2f, -1.1f, 0.0f}, 0.9f},
  };
  for (const auto& text : texts) {
    RwFrame* frame = NamedFrame(root, text.name, text.at);
    AddAtomic(frame, (std::string(text.name) + "Shape").c_str(), "3DText",
              SquareQuad(kHudTextHalfHeight * text.scale), kHudTextTexture, kHudTextMaterial);
  }
  RwFrame* ranks = NamedFrame(root, "rankSwitch", PVec3{1.9f, -0.3f, 0.0f}, "ObjSwitch");
  const struct {
    const char* name;
    float half;
  } symbols[] = {{"rank0", 0.3f},
                 {"rank1", 0.25f},
                 {"rank2", 0.2f},
                 {"rank3", 0.15f},
                 {PMenuMissionResults::kCappedRank, 0.3f}};
  for (const auto& symbol : symbols) {
    RwFrame* frame = NamedFrame(ranks, symbol.name, PVec3{0.0f, 0.0f, 0.0f});
    AddAtomic(frame, (std::string(symbol.name) + "Shape").c_str(), "Mesh", SquareQuad(symbol.half),
              kHudBarTexture, kHudBarMaterial);
  }
  const unsigned char white[3] = {255, 255, 255};
  const unsigned char cyan[3] = {59, 235, 223};
  const bool ok =
      SaveModel(folder, kResultsScreen, clump,
                {{kHudTextMaterial, kHudTextTexture}, {kHudBarMaterial, kHudBarTexture}},
                {{kHudTextTexture, SolidImage(white)}, {kHudBarTexture, SolidImage(cyan)}},
                &WriteResultsAnimation);
  RpAtomic::EmptyInstanceTable();
  return ok;
}

// The results, the end dialog, the pause menu and the mission selection.
bool WriteMissionEndScreens(const std::string& folder) {
  bool ok = SaveResultsModel(folder);
  ok = WriteCompanionEntity(folder, kResultsScreen,
                            {ScreenPlayer("aniPlayer", "aniControl"),
                             PMenuMissionResults::CreateNamed("resultsMenu")}) &&
       ok;
  // The end dialog: the vote row over the replay and next row (the second item of the menu,
  // which a shown dialog highlights).
  ok = SaveMissionMenu(folder, kEndDialog,
                       {{"btnVoteUp", "/global/missionEndDialog/voteUp", "voteUp", "rowVotes",
                         PVec3{-0.9f, 0.5f, 0.0f}},
                        {"btnVoteDown", "/global/missionEndDialog/voteDown", "voteDown", "rowVotes",
                         PVec3{0.9f, 0.5f, 0.0f}},
                        {"btnReplay", "/global/missionEndDialog/replay", "replay_mission",
                         "rowButtons", PVec3{-0.9f, -0.2f, 0.0f}},
                        {"btnNext", "/global/missionEndDialog/next", "next_mission", "rowButtons",
                         PVec3{0.9f, -0.2f, 0.0f}}},
                       {"rowVotes", "rowButtons"},
                       {{SScreenPart::kText, "txtTitle", PVec3{-1.5f, 1.0f, 0.0f}, 1.4f}}, {},
                       PMenuMissionEndDialog::CreateNamed("endDialogMenu")) &&
       ok;
  std::vector<SMissionButton> pause;
  const SMissionButton kPauseButtons[] = {
      {"btnResume", "/global/pauseMenu/resume", "resume", "", PVec3{}},
      {"btnRestart", "/global/pauseMenu/restart", "restart_mission", "", PVec3{}},
      {"btnSelectMission", "/global/pauseMenu/selectMission", "select_mission", "", PVec3{}},
      {"btnHelp", "/global/pauseMenu/help", "help", "", PVec3{}},
      {"btnOptions", "/global/pauseMenu/options", "options", "", PVec3{}},
      {"btnStore", "/global/pauseMenu/store", "store", "", PVec3{}},
      {"btnSelectZone", "/global/pauseMenu/selectZone", "select_zone", "", PVec3{}},
      {"btnQuit", "/global/pauseMenu/quit", "quit_game", "", PVec3{}},
  };
  for (const SMissionButton& button : kPauseButtons) {
    pause.push_back(button);
    pause.back().at = PVec3{0.0f, 1.4f - 0.45f * float(pause.size() - 1), 0.0f};
  }
  ok = SaveMissionMenu(folder, kPauseMenu, pause, {}, {}, {},
                       PMenuMissionOptions::CreateNamed("pauseMenuShows")) &&
       ok;
  // The selection: a page of three missions with its scroll buttons.
  constexpr int kSelectionRows = 3;
  std::vector<SMissionButton> noButtons;
  auto* scroller = PMenuItemGridScroller::CreateNamed("buttons");
  scroller->SetSizeX(1);
  scroller->SetSizeY(kSelectionRows);
  scroller->SetStyleName(kMenuStyle);
  scroller->SetButtonStyleUp(kMenuStyle);
  scroller->SetButtonStyleDown(kMenuStyle);
  std::vector<SScreenPart> frames = {
      {SScreenPart::kPlain, "buttonsUp", PVec3{0.0f, 1.1f, 0.0f}},
      {SScreenPart::kPlain, "buttonsDown", PVec3{0.0f, -1.1f, 0.0f}}};
  for (int i = 0; i < kSelectionRows; ++i) {
    static const char* const kSlots[] = {"buttons0", "buttons1", "buttons2"};
    frames.push_back({SScreenPart::kPlain, kSlots[i], PVec3{0.0f, 0.5f - 0.5f * float(i), 0.0f}});
  }
  {
    RwFrame* root = nullptr;
    RpClump* clump = NamedClump(kSelectionScreen, &root);
    for (const SScreenPart& frame : frames) {
      NamedFrame(root, frame.name, frame.at);
    }
    ok = SaveNamedCharacter(folder, kSelectionScreen, clump,
                            {scroller, PMenuMissionSelection::CreateNamed("selectionMenu")}) &&
         ok;
    RpAtomic::EmptyInstanceTable();
  }
  return ok;
}

// "commonOstrelMissionsScreens": the briefing (the mission's name, the price and the hint),
// the plain in-game menu, the results, the end dialog, the pause menu and the mission
// selection, each shown by the mission when it needs it.
bool WriteMissionScreens(const std::string& folder) {
  bool ok = SaveScreenModel(folder, kBriefing,
                            {{SScreenPart::kText, "txtMissionName", PVec3{-1.5f, 0.6f, 0.0f}, 1.6f},
                             {SScreenPart::kText, "txtGoal", PVec3{-1.5f, 0.2f, 0.0f}},
                             {SScreenPart::kText, "txtHint", PVec3{-1.5f, -0.2f, 0.0f}}},
                            &WriteBriefingAnimation);
  ok = WriteCompanionEntity(folder, kBriefing,
                            {ScreenPlayer("aniPlayer", "aniControl"),
                             PMenuMissionBriefing::CreateNamed("briefingMenu")}) &&
       ok;
  ok = SaveScreenModel(folder, kInGameMenu,
                       {{SScreenPart::kText, "txtTitle", PVec3{-0.5f, 0.0f, 0.0f}}}, nullptr) &&
       ok;
  ok = WriteCompanionEntity(folder, kInGameMenu, PMenuCharacter::CreateNamed("inGameMenuShows")) &&
       ok;
  ok = WriteMissionEndScreens(folder) && ok;
  PLayer* layer = PLayer::Create("commonOstrelMissionsScreens");
  ok = WriteMissionMenus(folder, layer) && ok;
  for (const char* name :
       {kBriefing, kInGameMenu, kResultsScreen, kEndDialog, kPauseMenu, kSelectionScreen}) {
    POCharRef* charRef = POCharRef::CreateNamed(name);
    charRef->CreateFrame();
    charRef->SetPosition(PVec3{0.0f, 0.0f, 0.5f});
    charRef->SetCharFileName(name);
    layer->AddChild(charRef);
  }
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

// --- The mission's destructible buildings, its effect servers and the bomb's shockwave ---

// A storey is kStoreyHeight high: four walls under a slab. Parts stack on one another, so
// their contacts carry the building's weight; walls side by side stand kPartGap apart, so a
// joint's marker (a cube of kMarkerHalf) reaches only the two parts it glues.
constexpr float kStoreyHeight = 3.0f;
constexpr float kSlabHalf = 0.15f;
constexpr float kWallHalfThick = 0.2f;
constexpr float kPartGap = 0.01f;
constexpr float kMarkerHalf = 0.1f;
constexpr float kPartMass = 100.0f;
constexpr float kGroundWallToughness = 200000.0f;
constexpr float kJointForce = 1000.0f;
constexpr float kJointTorque = 1000.0f;

// One destructible building of the mission: its model, storeys, half footprint, colour, the
// basement objects that weigh it and where its char ref stands beside the park's centre.
struct SDestructible {
  const char* model;
  int storeys;
  float half;
  unsigned char wall[3];
  std::vector<const char*> basements;
  float dx, dz;
  // Times the basement weight: the first building down lifts the combo to its second level,
  // the second, doubled there, to its third.
  int destructionPoints;
};

const std::vector<SDestructible>& GetDestructibles() {
  static const std::vector<SDestructible> kBuildings = {
      {kMissionBuildings[0],
       4,
       3.0f,
       {200, 170, 120},
       {"basement2xA", "basement1xA"},
       -11.0f,
       11.0f,
       10000},
      {kMissionBuildings[1], 4, 3.5f, {150, 170, 200}, {"basement1xA"}, 12.0f, 11.0f, 50000},
  };
  return kBuildings;
}

// The building's frames: walls (the ground storey's inside debris switches), slabs with their
// floors, the back wall, joint markers, basements, the rubble decal and the glow marker; the
// joints' names in order.
void DestructibleParts(const SDestructible& b, std::vector<SFramePart>& parts,
                       std::vector<std::string>& joints, std::deque<std::string>& names) {
  auto name = [&names](const std::string& text) { return names.emplace_back(text).c_str(); };
  const std::vector<std::pair<const char*, int32_t>> box = {{"PxShape", 3}, {"Static", 0}};
  const std::vector<std::pair<const char*, float>> mass = {{"MassTotal", kPartMass}};
  // A ground wall's health: a blast or a shockwave beside it turns it into its debris.
  const std::vector<std::pair<const char*, float>> groundWall = {
      {"MassTotal", kPartMass}, {"TouchForceThreshold", kGroundWallToughness}};
  const float h = b.half;
  const float wallHalfY = (kStoreyHeight - 2.0f * kSlabHalf) * 0.5f;
  auto marker = [&](const PVec3& at) {
    const std::string joint = "joint" + std::to_string(joints.size());
    joints.push_back(joint);
    parts.push_back({name(joint), -1, "", at, CentredBox(kMarkerHalf, kMarkerHalf, kMarkerHalf)});
  };
  // Walls along x (north, south) span the footprint; walls along z (east, west) fit between.
  struct SWall {
    const char* side;
    float x, z, halfX, halfZ;
  };
  const float inner = h - 2.0f * kWallHalfThick - kPartGap;
  const SWall walls[] = {{"N", 0.0f, -(h - kWallHalfThick), h, kWallHalfThick},
                         {"S", 0.0f, h - kWallHalfThick, h, kWallHalfThick},
                         {"E", h - kWallHalfThick, 0.0f, kWallHalfThick, inner},
                         {"W", -(h - kWallHalfThick), 0.0f, kWallHalfThick, inner}};
  for (int s = 0; s < b.storeys; ++s) {
    const float y0 = kStoreyHeight * float(s);
    const float wallY = y0 + wallHalfY;
    const float slabY = y0 + kStoreyHeight - kSlabHalf;
    for (const SWall& w : walls) {
      const std::string wall = "wall" + std::to_string(s) + w.side;
      const PVec3 at{w.x, wallY, w.z};
      if (s == 0) {
        // The ground storey's walls break into two pieces each.
        const int at0 = int(parts.size());
        parts.push_back({name("wallSwitch0" + std::string(w.side)), -1, "PDebrisSwitch",
                         PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
        parts.push_back({name("intact0" + std::string(w.side)), at0, "", PVec3{0.0f, 0.0f, 0.0f},
                         std::nullopt});
        parts.push_back({name(wall), at0 + 1, "PPxActor", at,
                         CentredBox(w.halfX, wallHalfY, w.halfZ), box, groundWall});
        parts.push_back({name("debris0" + std::string(w.side)), at0, "", PVec3{0.0f, 0.0f, 0.0f},
                         std::nullopt});
        for (int piece = 0; piece < 2; ++piece) {
          const float sx = w.halfX > w.halfZ ? w.halfX * 0.5f : w.halfX;
          const float sz = w.halfX > w.halfZ ? w.halfZ : w.halfZ * 0.5f;
          const float off = piece == 0 ? -1.0f : 1.0f;
          const PVec3 p{at.x + (w.halfX > w.halfZ ? off * sx : 0.0f), at.y,
                        at.z + (w.halfX > w.halfZ ? 0.0f : off * sz)};
          parts.push_back({name(wall + "Piece" + std::to_string(piece)), at0 + 3, "PPxActor", p,
                           CentredBox(sx * 0.95f, wallHalfY, sz * 0.95f), box, mass});
        }
      } else {
        parts.push_back(
            {name(wall), -1, "PPxActor", at, CentredBox(w.halfX, wallHalfY, w.halfZ), box, mass});
      }
      if (s == 1 && w.side[0] == 'N') {
        // The inside of the first floor's north wall, shown once the building is damaged.
        parts.push_back({name("wallBackGeo1"), int(parts.size()) - 1, "",
                         PVec3{0.0f, 0.0f, kWallHalfThick + 0.02f},
                         CentredBox(w.halfX - 0.3f, wallHalfY - 0.2f, 0.01f)});
      }
      // The wall to the slab above and, above the ground storey (which stands on the ground),
      // to the slab below.
      marker(PVec3{w.x, y0 + kStoreyHeight - 2.0f * kSlabHalf, w.z});
      if (s > 0) {
        marker(PVec3{w.x, y0, w.z});
      }
    }
    // The corners: each wall along x to the walls along z beside it.
    for (float sx : {-1.0f, 1.0f}) {
      for (float sz : {-1.0f, 1.0f}) {
        const float x = sx * (h - kWallHalfThick);
        const float z = sz * (h - 2.0f * kWallHalfThick - kPartGap * 0.5f);
        marker(PVec3{x, wallY, z});
      }
    }
    const std::string slab = "slab" + std::to_string(s);
    parts.push_back({name(slab), -1, "PPxActor", PVec3{0.0f, slabY, 0.0f},
                     CentredBox(h, kSlabHalf, h), box, mass});
    parts.push_back({name("floorGeo" + std::to_string(s)), int(parts.size()) - 1, "",
                     PVec3{0.0f, kSlabHalf + 0.02f, 0.0f}, CentredBox(h - 0.5f, 0.01f, h - 0.5f)});
  }
  for (const char* basement : b.basements) {
    parts.push_back({basement, -1, "", PVec3{0.0f, -1.0f, 0.0f}, std::nullopt});
  }
  parts.push_back(
      {"baseDecalRubble", -1, "", PVec3{0.0f, 0.03f, 0.0f}, CentredBox(h + 2.0f, 0.01f, h + 2.0f)});
  // The glow marker over the roof: its mesh is drawn in "glowMarkerMat" (material 2).
  SMesh glow = CentredBox(h + 0.5f, 0.05f, h + 0.5f);
  for (RpTriangle& triangle : glow.triangles) {
    triangle.matIndex = 2;
  }
  parts.push_back(
      {"glowMarker", -1, "", PVec3{0.0f, kStoreyHeight * float(b.storeys) + 1.0f, 0.0f}, glow});
}

// The model and companion of a destructible building: POstrelBuilding (half its joints
// destroy it) and the breakable joints of its markers.
bool WriteDestructible(const std::string& folder, const SDestructible& b) {
  const unsigned char glow[3] = {255, 230, 40};
  const std::string wall = std::string(b.model) + "_wall";
  const std::string roof = std::string(b.model) + "_roof";
  const std::vector<SModelMaterial> materials = {
      {wall, wall}, {roof, roof}, {POstrelBuilding::kHighlightMaterial, "glowMarker"}};
  std::vector<SFramePart> parts;
  std::vector<std::string> joints;
  std::deque<std::string> names;
  DestructibleParts(b, parts, joints, names);
  bool ok =
      SaveModel(folder, b.model, PartsClump(b.model, parts, kLitModelFlags, materials), materials,
                {{wall, MakeFacade(b.wall)}, {roof, MakeRoof()}, {"glowMarker", SolidImage(glow)}});
  std::vector<PBehaviour*> behaviours;
  auto* building = POstrelBuilding::CreateNamed((std::string(b.model) + "Building").c_str());
  building->SetCompleteDestructionThreshold(50.0f);
  const int points = b.destructionPoints;
  building->SetAttribute("CompleteDestructionPoints", &points);
  const int partial = 100;
  building->SetAttribute("PercentageDamagedPoints", &partial);
  behaviours.push_back(building);
  for (const std::string& joint : joints) {
    auto* glue = PPxFixedJoint::CreateNamed(joint.c_str());
    glue->SetBreakableMaxForce(kJointForce);
    glue->SetBreakableMaxTorque(kJointTorque);
    behaviours.push_back(glue);
  }
  return WriteCompanionEntity(folder, b.model, behaviours) && ok;
}

// The mission's buildings in the park.
bool WriteMissionBuildings(const std::string& folder) {
  bool ok = true;
  for (const SDestructible& b : GetDestructibles()) {
    ok = WriteDestructible(folder, b) && ok;
  }
  return ok;
}

// The char refs of the mission's buildings in the park.
void WriteMissionBuildingRefs(PTokenWriter& w) {
  const PVec3 park = GetSignPosition();
  for (const SDestructible& b : GetDestructibles()) {
    w.Begin("CharacterRef", GetCharRefName(b.model).c_str());
    w.Field("translation").Vec3(PVec3{park.x + b.dx, 0.0f, park.z + b.dz});
    w.Field("characterFileName").String(b.model);
    w.End();
  }
}

// The earthquake's effect: a flat ring in "scalingGroup" (16.5 across at scale 1) that turns
// once over its clip "active" of two seconds.
bool WriteQuakeEffect(const std::string& folder) {
  const unsigned char dust[3] = {170, 150, 120};
  const std::string skin = std::string(kQuakeFXModel) + "_dust";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts;
  parts.push_back({PEarthquakeBomb::kScalingGroup, -1, "", PVec3{0.0f, 0.05f, 0.0f},
                   CentredBox(8.25f, 0.02f, 8.25f)});
  const bool ok = SaveModel(
      folder, kQuakeFXModel, PartsClump(kQuakeFXModel, parts, kLitModelFlags, materials), materials,
      {{skin, MakeFacade(dust)}}, +[](PTokenWriter& w) {
        WriteTurnAnimation(w, "active", 60.0f, "quakeTurn", PEarthquakeBomb::kScalingGroup,
                           PVec3{0.0f, 1.0f, 0.0f}, 3.14159265f, 3);
      });
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  return WriteCompanionEntity(folder, kQuakeFXModel, player) && ok;
}

// The missions' puff: a small grey cube, shown where an effect server plays it.
bool WriteMissionPuff(const std::string& folder) {
  const unsigned char grey[3] = {190, 185, 175};
  const std::string skin = std::string(kMissionPuffModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  const std::vector<SFramePart> parts = {
      {"puff", -1, "", PVec3{0.0f, 0.3f, 0.0f}, CentredBox(0.3f, 0.3f, 0.3f)}};
  return SaveModel(folder, kMissionPuffModel,
                   PartsClump(kMissionPuffModel, parts, kLitModelFlags, materials), materials,
                   {{skin, MakeFacade(grey)}});
}

// The lightning's flash: a bare model whose clip "active" drives the intensity of its light
// helper, which carries the layer's point light (the helper's light name and the trailing
// number of the character's root, none: -1) to where the flash plays.
constexpr const char* kLightningHelper = "flashLight";
constexpr int kLightningFlashes = 1;

bool WriteLightningFlash(const std::string& folder, PLayer* layer) {
  const std::vector<SModelMaterial> materials;
  const std::vector<SFramePart> parts = {
      {"flashCentre", -1, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt}};
  bool ok = SaveModel(
      folder, kLightningFlashModel,
      PartsClump(kLightningFlashModel, parts, kLitModelFlags, materials), materials, {},
      +[](PTokenWriter& w) {
        // "active": two strokes in 0.4 s, a bright one, a short dip, a weaker one, then dark;
        // "inactive", which a stopped flash winds up to: dark.
        constexpr float kFrames[] = {0.0f, 1.0f, 3.0f, 5.0f, 6.0f, 12.0f, 14.0f};
        constexpr float kIntensity[] = {0.0f, 1.0f, 0.15f, 0.15f, 0.6f, 0.0f, 0.0f};
        constexpr int kKeys = int(std::size(kFrames));
        w.Begin("AniBlock", "aniControl");
        w.Field("clips").Int(2);
        w.String("active").Float(0.0f).Float(12.0f).Float(30.0f);
        w.String("inactive").Float(13.0f).Float(14.0f).Float(30.0f);
        w.End();
        w.Begin("AniChannel", "flashIntensity");
        w.Field("anim").Begin("AniFloat");
        w.Field("keys").Int(kKeys);
        for (float frame : kFrames) {
          w.Float(frame);
        }
        w.Field("values").Int(kKeys);
        for (float intensity : kIntensity) {
          w.Float(intensity);
        }
        w.End();
        w.Field("target").String(kLightningHelper);
        w.Field("targetAttr").String("Intensity");
        w.Field("aniControl").String("aniControl");
        w.End();
      });
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  player->SetLoop(false);  // the flash ends with its clip
  auto* helper = CreatePLightAniHelper(kLightningHelper);
  helper->SetLightName(kLightningLightName);
  helper->SetIntensity(0.0f);
  ok = WriteCompanionEntity(folder, kLightningFlashModel, {player, helper}) && ok;
  // The light the flashes carry: dark until a flash drives it, fading with distance.
  auto* lightObject = new PObject;
  lightObject->SetName((std::string(kLightningLightName) + "-1").c_str());
  lightObject->CreateFrame();
  PPointLight* light = CreatePPointLight((std::string(kLightningLightName) + "Shape").c_str());
  light->SetColorRGB(0.85f, 0.9f, 1.0f);
  light->SetIntensity(0.0f);
  light->SetDecayRate(2);
  lightObject->SetShape(light);
  layer->AddChild(lightObject);
  return ok;
}

}  // namespace

// A pool of the model, its instance and the server of that name, added to the layer.
void AddEffectServer(PLayer* layer, const char* server, const char* model, int count,
                     int animType) {
  const std::string base = std::string(server).substr(0, std::string(server).find('|'));
  auto* pool = PSharedCharacterBehaviour::CreateNamed((base + "Pool").c_str());
  pool->SetCharacterFileName(model);
  pool->SetCharCount(count);
  layer->AddChild(pool);
  PSpecialFXBehaviour* instance = CreatePSpecialFXBehaviour((base + "Instance").c_str());
  instance->SetAnimType(animType);
  layer->AddChild(instance);
  PSpecialFXCharServer* fx = CreatePSpecialFXCharServer(server);
  fx->SetSharedCharacterName((base + "Pool").c_str());
  fx->SetBehaviourName((base + "Instance").c_str());
  fx->SetCharCount(count);
  layer->AddChild(fx);
}

namespace {

// The mission's effect servers of "commonFXLayer": the puff of a breaking building joint, the
// puff where an item is picked up, the earthquake's ring and the lightning's flash.
void AddMissionFXServers(PLayer* layer) {
  AddEffectServer(layer, POstrelBuilding::kJointBreakFXServer, kMissionPuffModel, 4,
                  PSpecialFXBehaviour::kAnimNone);
  AddEffectServer(layer, "itemPickFX|specialFXCharServer", kMissionPuffModel, 2,
                  PSpecialFXBehaviour::kAnimNone);
  AddEffectServer(layer, PEarthquakeBomb::kFXServer, kQuakeFXModel, 1,
                  PSpecialFXBehaviour::kAnimPlay);
  // The cars' signal and wheelie, and the car magnet's start.
  for (const char* server : {"carSignalFX|specialFXCharServer", "wheelieFX|specialFXCharServer",
                             PCarMagnet::kStartFXName}) {
    AddEffectServer(layer, server, kMissionPuffModel, 2, PSpecialFXBehaviour::kAnimNone);
  }
  AddEffectServer(layer, PDayCycleLightning::kLightServerName, kLightningFlashModel,
                  kLightningFlashes, PSpecialFXBehaviour::kAnimPlay);
}

// The bomb's shockwave: a sphere trigger on the bomb's body that the bomb grows on the ground.
SFramePart ShockwavePart() {
  return {PEarthquakeBomb::kShockwaveName,
          -1,
          "PPxActor",
          PVec3{0.0f, 0.0f, 0.0f},
          CentredBox(0.5f, 0.5f, 0.5f),
          {{"PxShape", 1}, {"Static", 0}, {"TriggerShape", 1}, {"Kinematic", 1}}};
}

// The barrel's blast: the sphere trigger its explosion grows (hidden, made kinematic by it).
SFramePart BlastSpherePart() {
  return {"triggerSphere",
          -1,
          "PPxActor",
          PVec3{0.0f, 0.0f, 0.0f},
          CentredBox(0.5f, 0.5f, 0.5f),
          {{"PxShape", 1}, {"Static", 0}, {"TriggerShape", 1}}};
}

// The bomb's companion: the earthquake with its defaults.
bool WriteBombCompanion(const std::string& folder, const char* model) {
  return WriteCompanionEntity(folder, model, PEarthquakeBomb::CreateNamed("earthquake"));
}

// The collectables' and missiles' models, servers and the army's missiles (below).
bool WriteCollectableModels(const std::string& folder);
void AddCollectableServers(PLayer* layer);
void AddMissionMissiles(PLayer* layer);
// The item box, the manual drop, the army's truck, the rolling ball and the asteroids (below).
bool WriteHazardModels(const std::string& folder);
void AddMissionHazards(PLayer* layer);
void AddItemLayerHazards(PLayer* layer);

// The floating score of the points HUD: a pool of the model "scoreFX" (its 3D text
// "scoreText") and its server "scoreFX|specialFXCharServer", in "commonFXLayer".
bool WriteScoreFX(const std::string& folder) {
  bool ok =
      SaveScreenModel(folder, kScoreFXModel,
                      {{SScreenPart::kText, "scoreText", PVec3{0.0f, 2.0f, 0.0f}, 8.0f}}, nullptr);
  PLayer* layer = PLayer::Create("commonFXLayer");
  auto* pool = PSharedCharacterBehaviour::CreateNamed("scoreFXPool");
  pool->SetCharacterFileName(kScoreFXModel);
  pool->SetCharCount(kScoreFXInstances);
  layer->AddChild(pool);
  PSpecialFXBehaviour* instance = CreatePSpecialFXBehaviour("scoreFXInstance");
  instance->SetAnimType(PSpecialFXBehaviour::kAnimNone);
  layer->AddChild(instance);
  PSpecialFXCharServer* server = CreatePSpecialFXCharServer("scoreFX|specialFXCharServer");
  server->SetSharedCharacterName("scoreFXPool");
  server->SetBehaviourName("scoreFXInstance");
  server->SetCharCount(kScoreFXInstances);
  layer->AddChild(server);
  AddMissionFXServers(layer);
  AddCollectableServers(layer);
  AddGhostServer(layer);
  ok = WriteGhostModel(folder) && ok;
  ok = WriteQuakeEffect(folder) && ok;
  ok = WriteMissionPuff(folder) && ok;
  ok = WriteLightningFlash(folder, layer) && ok;
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

// The mission's own layer: the marker shown where a failed mission ends and the softer bloom
// of a paused game.
// --- The gameplay view of a mission: its camera, cursor, UFO and the UFO's barriers ---

constexpr const char* kCursorModel = PCoinRadar::kCursorCharacter;
constexpr const char* kTextureDebrisIcon = "debrisIcon";
constexpr const char* kUFOModel = "ufo";
constexpr const char* kUFOBarrierModel = "ufoBarrier";
constexpr const char* kBoundaryModel = "walkabilityBoundary";
constexpr float kUFOStartHeight = 28.0f;
// The UFO's body and cloak box keep out of the cursor's pick sweep; the walls stand in the
// barrier group.
constexpr int kUFOGroup = 24;
constexpr int kBarrierWallGroup = 15;
constexpr float kUFOToughness = 40000.0f;

}  // namespace

PEntity* AddEntityWithCharRef(PLayer* layer, const char* entityName, const char* charRefName,
                              const char* model, const PVec3& at, PBehaviour* behaviour,
                              const PQuat& rotation) {
  POCharRef* charRef = POCharRef::CreateNamed(charRefName);
  charRef->CreateFrame();
  charRef->SetCharFileName(model);
  charRef->SetQuaternion(rotation);
  charRef->SetPosition(at);
  layer->AddChild(charRef);
  auto* entity = PEntity::CreateNamed(entityName);
  entity->SetCharRefName(charRefName);
  entity->AddBehaviour(behaviour);
  layer->AddChild(entity);
  if (layer->HoldsChild(behaviour)) {
    layer->RemoveChild(behaviour);
  }
  return entity;
}

namespace {

// The cursor's model: a flat marker, the icon switch (the plain and the refused icon, one
// icon per item type, the barrel's and the bomb's with their rings, and the debris pick-up's
// rings), the arrow switch ("nothing", "car") and the arrow's turning group.
bool WriteCursorModel(const std::string& folder) {
  const unsigned char paint[3] = {250, 220, 60};
  const std::string skin = std::string(kCursorModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts;
  parts.push_back(
      {"cursorMarker", -1, "", PVec3{0.0f, 0.05f, 0.0f}, CentredBox(0.5f, 0.05f, 0.5f)});
  parts.push_back(
      {POstrelCursor::kIconSwitchName, -1, "PObjSwitch", PVec3{0.0f, 1.0f, 0.0f}, std::nullopt});
  const int icons = int(parts.size()) - 1;
  parts.push_back({"regular", icons, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.2f, 0.2f, 0.2f)});
  parts.push_back({"invalid", icons, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.3f, 0.05f, 0.3f)});
  struct SRingIcon {
    const char* name;
    const char* first;
    const char* second;
  };
  const SRingIcon ringIcons[] = {
      {PActionItem::ItemTypeToName(PActionItem::kExplosiveBarrel), "explosionRadius",
       "explosionRadius1"},
      {PActionItem::ItemTypeToName(9), "shockwaveRadius", "shockwaveRadius1"},
      {PActionItem::ItemTypeToName(23), nullptr, nullptr},
      {"PickupDebris", "debrisRadius", "debrisRadius1"},
      {PActionItem::ItemTypeToName(24), nullptr, nullptr},
  };
  for (const SRingIcon& icon : ringIcons) {
    parts.push_back(
        {icon.name, icons, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.25f, 0.25f, 0.25f)});
    const int at = int(parts.size()) - 1;
    if (icon.first != nullptr) {
      // Unit rings: the cursor scales them to the radius.
      parts.push_back(
          {icon.first, at, "", PVec3{0.0f, -0.95f, 0.0f}, CentredBox(1.0f, 0.01f, 1.0f)});
      parts.push_back(
          {icon.second, at, "", PVec3{0.0f, -0.9f, 0.0f}, CentredBox(0.9f, 0.01f, 0.9f)});
    }
  }
  // The asteroid hail's marker, which the cursor scales to the hail's target size, holding the
  // unit impact ring on the ground.
  parts.push_back(
      {"AsteroidHail", int(parts.size()) - 1, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"impactRadius", int(parts.size()) - 1, "", PVec3{0.0f, -0.95f, 0.0f},
                   CentredBox(0.5f, 0.01f, 0.5f)});
  parts.push_back({"arrowSwitch", -1, "PObjSwitch", PVec3{0.0f, 0.2f, 0.0f}, std::nullopt});
  const int arrows = int(parts.size()) - 1;
  parts.push_back({"nothing", arrows, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"car", arrows, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"arrowRotGroup", -1, "", PVec3{0.0f, 0.2f, 0.0f}, std::nullopt});
  parts.push_back({"arrowTip", int(parts.size()) - 1, "", PVec3{0.0f, 0.0f, 1.0f},
                   CentredBox(0.1f, 0.05f, 0.4f)});
  // The coin radar's sprites, which it places around the cursor itself.
  parts.push_back({PCoinRadar::kEmitterObject,
                   -1,
                   "",
                   PVec3{0.0f, 0.0f, 0.0f},
                   CentredBox(0.1f, 0.1f, 0.1f),
                   {},
                   {},
                   "ParticleEmitter"});
  return SaveModel(folder, kCursorModel, PartsClump(kCursorModel, parts, kLitModelFlags, materials),
                   materials, {{skin, MakeFacade(paint)}});
}

// The UFO's clips: the smoke puff and the two beam loops, each turning the dome.
void WriteUFOAnimation(PTokenWriter& w) {
  w.Begin("AniBlock", "aniControl");
  w.Field("clips").Int(3);
  w.String("darkSmokeEmitt").Float(0.0f).Float(15.0f).Float(30.0f);
  w.String("hoover").Float(15.0f).Float(45.0f).Float(30.0f);
  w.String("hooverNOT").Float(45.0f).Float(60.0f).Float(30.0f);
  w.End();
  w.Begin("AniChannel", "ufoDomeTurn");
  w.Field("anim").Begin("AniQuat");
  w.Field("keys").Int(5);
  for (int i = 0; i < 5; ++i) {
    w.Float(60.0f * float(i) / 4.0f);
  }
  w.Field("values").Int(5);
  for (int i = 0; i < 5; ++i) {
    w.Rotation(PVec3{0.0f, 1.0f, 0.0f}, 6.2831855f * float(i) / 4.0f);
  }
  w.End();
  w.Field("target").String("ufoDome");
  w.Field("targetAttr").String("Rotation");
  w.Field("aniControl").String("aniControl");
  w.End();
}

// The UFO: its kinematic body (group 24, with its health as touch-force threshold), its dome,
// the item and score locators and the cloak box; its companion holds the burning and the
// explosion effects and the two players.
bool WriteUFOModel(const std::string& folder) {
  const unsigned char paint[3] = {150, 160, 175};
  const std::string skin = std::string(kUFOModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts;
  parts.push_back({"ufoBody",
                   -1,
                   "PPxActor",
                   PVec3{0.0f, 0.0f, 0.0f},
                   CentredBox(3.0f, 0.6f, 3.0f),
                   {{"PxShape", 3}, {"Static", 0}, {"Kinematic", 1}, {"Group", kUFOGroup}},
                   {{"TouchForceThreshold", kUFOToughness}}});
  parts.push_back({"ufoDome", -1, "", PVec3{0.0f, 0.9f, 0.0f}, CentredBox(1.2f, 0.4f, 1.2f)});
  parts.push_back({"itemConnectionLocator", -1, "", PVec3{0.0f, -2.0f, 0.0f}, std::nullopt});
  parts.push_back({"debrisScoreFXLocator", -1, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"cloakTriggerBox",
                   -1,
                   "PPxActor",
                   PVec3{0.0f, -6.0f, 0.0f},
                   CentredBox(3.0f, 5.0f, 3.0f),
                   {{"PxShape", 3},
                    {"Static", 0},
                    {"Kinematic", 1},
                    {"TriggerShape", 1},
                    {"Group", kUFOGroup}}});
  bool ok = SaveModel(folder, kUFOModel, PartsClump(kUFOModel, parts, kLitModelFlags, materials),
                      materials, {{skin, MakeFacade(paint)}}, &WriteUFOAnimation);
  std::vector<PBehaviour*> behaviours;
  for (const char* name : {"burningFX", "explodeFX"}) {
    auto* fx = PSpecialFXTrigger::CreateNamed(name);
    fx->SetSpecialFXCharServerName(kBlastServer);
    behaviours.push_back(fx);
  }
  for (const char* name : {"aniPlayer", "aniPlayerHoover"}) {
    auto* player = PAniPlayer::CreateNamed(name);
    player->SetAniControlTarget("aniControl");
    behaviours.push_back(player);
  }
  return WriteCompanionEntity(folder, kUFOModel, behaviours) && ok;
}

// The barrier effect: a tall translucent wall shown where the UFO meets a boundary. A
// boundary: a wall body in the barrier group with its editor dummy beside it.
bool WriteBarrierModels(const std::string& folder) {
  const unsigned char glow[3] = {90, 200, 255};
  const std::string skin = std::string(kUFOBarrierModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  bool ok = SaveModel(
      folder, kUFOBarrierModel,
      PartsClump(kUFOBarrierModel,
                 {{"barrierWall", -1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(8.0f, 8.0f, 0.1f)}},
                 kLitModelFlags, materials),
      materials, {{skin, MakeFacade(glow)}});
  const unsigned char grey[3] = {120, 120, 120};
  const std::string wall = std::string(kBoundaryModel) + "_skin";
  const std::vector<SModelMaterial> wallMaterials = {{wall, wall}, {wall, wall}};
  const float length = GetCitySize();
  // The wall runs along the boundary's x axis, thin along its y axis (which the boundary's
  // rotation points into the city) and tall along its z axis (which then stands upright).
  std::vector<SFramePart> parts;
  parts.push_back({"boundaryWall",
                   -1,
                   "PPxActor",
                   PVec3{0.0f, 0.0f, 0.0f},
                   CentredBox(length, 0.5f, 100.0f),
                   {{"PxShape", 3}, {"Static", 1}, {"Group", kBarrierWallGroup}}});
  parts.push_back(
      {PUFOBarrier::kDummyName, -1, "", PVec3{0.0f, 1.0f, 0.0f}, CentredBox(1.0f, 1.0f, 1.0f)});
  ok = SaveModel(folder, kBoundaryModel,
                 PartsClump(kBoundaryModel, parts, kLitModelFlags, wallMaterials), wallMaterials,
                 {{wall, MakeFacade(grey)}}) &&
       ok;
  return ok;
}

// The rotation whose up axis (the second row of its matrix) is the direction.
PQuat UpAxisRotation(const PVec3& up) {
  PMatrix m;
  MatrixFromUpAt(m, up, PVec3{0.0f, 1.0f, 0.0f});
  PQuat q{};
  QuatFromMatrix(q, m);
  return q;
}

// The gameplay view of the mission layer: the player camera, the gameplay camera and
// cursor, the UFO with its barrier effect and the four walkability boundaries at the city's
// edges. The combined geometry's "combinerRef" comes with the level's start.
bool AddGameplayView(const std::string& folder, PLayer* layer) {
  bool ok = WriteCursorModel(folder);
  ok = WriteUFOModel(folder) && ok;
  ok = WriteBarrierModels(folder) && ok;
  const float size = GetCitySize();
  const float centre = size * 0.5f;

  auto* cameraObject = new PObject;
  cameraObject->SetName(POstrelCamera::kCameraObjectName);
  cameraObject->CreateFrame();
  cameraObject->SetPosition(PVec3{centre, 30.0f, centre + 35.0f});
  cameraObject->SetShape(CreatePCamera(POstrelCursor::kPlayerCameraName));
  layer->AddChild(cameraObject);
  layer->AddChild(POstrelCamera::CreateNamed(PPlaceItemsGameplay::kCameraName));

  PEntity* cursor = AddEntityWithCharRef(
      layer, "gameplayCursorEntity", kCursorModel, kCursorModel, PVec3{centre, 0.0f, centre},
      POstrelActionCursor::CreateNamed(PPlaceItemsGameplay::kCursorName));
  cursor->AddBehaviour(PCoinRadar::CreateNamed("coinRadar"));
  AddEntityWithCharRef(layer, "UFOEntity", "UFO", kUFOModel, PVec3{centre, kUFOStartHeight, centre},
                       PUFOCharacter::CreateNamed("UFOCharacter"));
  POCharRef* barrier = POCharRef::CreateNamed(PUFOCharacter::kBarrierRefName);
  barrier->CreateFrame();
  barrier->SetCharFileName(kUFOBarrierModel);
  barrier->SetInitialVisibility(0);
  layer->AddChild(barrier);

  // Up at the low z edge, Right at the high x edge, Down at the high z edge, Left at the low
  // x edge; each one's up axis points into the city.
  const float edge = 2.0f;
  const struct {
    const char* name;
    PVec3 at;
    PVec3 inward;
  } boundaries[] = {
      {PPlaceItemsAction::kBoundaryNames[0], PVec3{centre, 0.0f, edge}, PVec3{0.0f, 0.0f, 1.0f}},
      {PPlaceItemsAction::kBoundaryNames[1], PVec3{size - edge, 0.0f, centre},
       PVec3{-1.0f, 0.0f, 0.0f}},
      {PPlaceItemsAction::kBoundaryNames[2], PVec3{centre, 0.0f, size - edge},
       PVec3{0.0f, 0.0f, -1.0f}},
      {PPlaceItemsAction::kBoundaryNames[3], PVec3{edge, 0.0f, centre}, PVec3{1.0f, 0.0f, 0.0f}},
  };
  for (const auto& boundary : boundaries) {
    AddEntityWithCharRef(layer, (std::string(boundary.name) + "Entity").c_str(), boundary.name,
                         kBoundaryModel, boundary.at,
                         PUFOBarrier::CreateNamed((std::string(boundary.name) + "Barrier").c_str()),
                         UpAxisRotation(boundary.inward));
  }
  return ok;
}

bool AddItemHighlighter(const std::string& folder, PLayer* layer);

bool WriteCommonMissionLayer(const std::string& folder) {
  PLayer* layer = PLayer::Create("commonMissionLayer");
  auto* marker = new PObject;
  marker->SetName("missionFailedRef");
  marker->CreateFrame();
  layer->AddChild(marker);
  AddSurvivalMissionParts(layer);
  auto* bloom = PBloom::CreateNamed("pauseBloom");
  bloom->m_intensity = 0.8f;
  bloom->m_baseSaturation = 0.3f;
  layer->AddChild(bloom);
  bool ok = AddGameplayView(folder, layer);
  ok = AddItemHighlighter(folder, layer) && ok;
  AddMissionMissiles(layer);
  AddMissionHazards(layer);
  ok = WriteCollectableModels(folder) && ok;
  ok = WriteHazardModels(folder) && ok;
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

// --- Collectables and missiles: the coin, the item drop and the missile with their servers ---

constexpr const char* kCoinModel = "coin";
constexpr const char* kItemDropModel = "itemDrop";
// The mission layer's missiles (their behaviour in their entities) and the server's (in the
// model's companion).
constexpr const char* kMissileModel = "missile";
constexpr const char* kMissileFXModel = "missileFX";
constexpr int kCoinInstances = 12;
constexpr int kItemDropInstances = 4;
constexpr int kMissileInstances = 4;
constexpr int kMissionMissiles = 6;

// A small drop: its body at the origin, the geometry switch "geoSwitch" ("aniDummy" shown
// lying, "iconBillboard" while it flies on touch screens) and, for an item drop, the icon
// "itemIcon1".
// The drops' clips: "dummyClip" turns the lying drop, "collectAni" the flying icon.
void WriteDropAnimation(PTokenWriter& w) {
  WriteTurnClips(w, {{"dummyClip", 0.0f, 30.0f, "dropSpin", "aniDummy"},
                     {"collectAni", 30.0f, 60.0f, "iconSpin", "iconBillboard"}});
}

// A drop's player of those clips.
PAniPlayer* DropPlayer() {
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  return player;
}

bool WriteDropModel(const std::string& folder, const char* model, const unsigned char (&rgb)[3],
                    bool icon) {
  const std::string skin = std::string(model) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts = {
      {"dropBody",
       -1,
       "PPxActor",
       PVec3{0.0f, 0.0f, 0.0f},
       CentredBox(0.3f, 0.3f, 0.3f),
       {{"PxShape", 3}, {"Static", 0}}},
      {"geoSwitch", -1, "PObjSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"aniDummy", 1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.3f, 0.3f, 0.05f)},
      {"iconBillboard", 1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.4f, 0.4f, 0.02f)},
  };
  if (icon) {
    parts.push_back(
        {PItemDrop::kIconName, -1, "", PVec3{0.0f, 0.6f, 0.0f}, CentredBox(0.3f, 0.3f, 0.02f)});
  }
  return SaveModel(folder, model, PartsClump(model, parts, kLitModelFlags, materials), materials,
                   {{skin, MakeFacade(rgb)}}, &WriteDropAnimation);
}

// The missile: its body, a trigger ("missileTrigger", nose along -z) that touches what it flies
// into, the switch "stateSwitch" ("flying", "exploding") and its explosion's sphere.
bool WriteMissileModel(const std::string& folder, const char* model) {
  const unsigned char paint[3] = {90, 100, 80};
  const std::string skin = std::string(model) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  const std::vector<SFramePart> parts = {
      {PMissile::kTriggerName,
       -1,
       "PPxActor",
       PVec3{0.0f, 0.0f, 0.0f},
       CentredBox(0.2f, 0.2f, 0.7f),
       {{"PxShape", 3}, {"Static", 0}, {"TriggerShape", 1}}},
      {PMissile::kSwitchName, -1, "PObjSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"flying", 1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.15f, 0.15f, 0.6f)},
      {"exploding", 1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.8f, 0.8f, 0.8f)},
      BlastSpherePart(),
  };
  return SaveModel(folder, model, PartsClump(model, parts, kLitModelFlags, materials), materials,
                   {{skin, MakeFacade(paint)}});
}

PPxExplosion* MissileExplosion() {
  auto* blast = PPxExplosion::CreateNamed("missileExplosion");
  blast->m_radius = 4.0f;
  blast->m_duration = 0.3f;
  blast->SetForce(800.0f);
  blast->m_transformName = PMissile::kTriggerName;
  return blast;
}

// The models and their companions: a coin is a PCoin, an item drop a PItemDrop; both missile
// models explode, the server's also flies as a PMissile.
bool WriteCollectableModels(const std::string& folder) {
  const unsigned char gold[3] = {240, 200, 40};
  const unsigned char blue[3] = {60, 120, 230};
  bool ok = WriteDropModel(folder, kCoinModel, gold, false);
  ok = WriteDropModel(folder, kItemDropModel, blue, true) && ok;
  ok = WriteMissileModel(folder, kMissileModel) && ok;
  ok = WriteMissileModel(folder, kMissileFXModel) && ok;
  ok = WriteCompanionEntity(folder, kCoinModel, {PCoin::CreateNamed("coinDrop"), DropPlayer()}) &&
       ok;
  ok = WriteCompanionEntity(folder, kItemDropModel,
                            {PItemDrop::CreateNamed("itemDrop"), DropPlayer()}) &&
       ok;
  ok = WriteCompanionEntity(folder, kMissileModel, MissileExplosion()) && ok;
  ok = WriteCompanionEntity(folder, kMissileFXModel,
                            {PMissile::CreateNamed("missileFlight"), MissileExplosion()}) &&
       ok;
  return ok;
}

// The servers of "commonFXLayer" the inventory, the item boxes and the launchers draw from.
void AddCollectableServers(PLayer* layer) {
  AddEffectServer(layer, POstrelInventory::kCoinServer, kCoinModel, kCoinInstances,
                  PSpecialFXBehaviour::kAnimNone);
  AddEffectServer(layer, PItemBox::kDropServer, kItemDropModel, kItemDropInstances,
                  PSpecialFXBehaviour::kAnimNone);
  AddEffectServer(layer, POstrelInventory::kPickupServer, kMissionPuffModel, 2,
                  PSpecialFXBehaviour::kAnimNone);
  AddEffectServer(layer, PMissileLauncher::kMissileServer, kMissileFXModel, kMissileInstances,
                  PSpecialFXBehaviour::kAnimNone);
}

// The army's missiles of "commonMissionLayer": hidden along the city's far edge, released at
// the UFO once the army has arrived.
void AddMissionMissiles(PLayer* layer) {
  const float size = GetCitySize();
  for (int i = 0; i < kMissionMissiles; ++i) {
    const std::string name = "armyMissile" + std::to_string(i + 1);
    const PVec3 at{size * (0.2f + 0.12f * float(i)), 3.0f, size - 4.0f};
    AddEntityWithCharRef(layer, (name + "Entity").c_str(), name.c_str(), kMissileModel, at,
                         PMissile::CreateNamed((name + "Flight").c_str()));
    if (auto* charRef = dynamic_cast<POCharRef*>(layer->GetChildByName(name.c_str()))) {
      charRef->SetInitialVisibility(0);
    }
  }
}

// --- The mission's items: the templates of "itemLayer" ---

// One template: its entity and char ref name, its model, the item's class, type and price in
// free play, the model's size and colour.
struct SItemTemplate {
  const char* entity;
  const char* model;
  const char* itemClass;
  int type;
  int defaultCost;
  PVec3 half;
  unsigned char colour[3];
};

constexpr SItemTemplate kItemTemplates[] = {
    {"PlaceableExplosiveBarrel",
     "explosiveBarrel",
     "PActionItem",
     4,
     500,
     PVec3{0.4f, 0.5f, 0.4f},
     {200, 40, 30}},
    {"EarthquakeBombItem",
     "earthquakeBomb",
     "PActionItem",
     9,
     1500,
     PVec3{0.6f, 0.6f, 0.6f},
     {60, 60, 70}},
    {"ArmyStopperItem",
     "armyStopper",
     "PArmyStopperItem",
     23,
     0,
     PVec3{0.3f, 0.3f, 0.3f},
     {40, 90, 200}},
    // The survival run's second mission starts with nails.
    {"PlaceableNailsDetour",
     "nailsDetour",
     "PActionItem",
     1,
     300,
     PVec3{0.6f, 0.1f, 0.6f},
     {150, 150, 165}},
    // Dropped into the level, it sets off the hail of its entity over the cursor's ring.
    {"AsteroidHail",
     "asteroidHail",
     "PBehaviourItem",
     24,
     2000,
     PVec3{0.5f, 0.5f, 0.5f},
     {110, 90, 80}},
};

constexpr int kExplosiveBarrelType = 4;
constexpr const char* kItemBody = "itemBody";
constexpr const char* kBarrelExplosion = "barrelExplosion";
// Above what a drop or a knock of the traffic costs, below the weakest shockwave's contact.
constexpr float kBarrelToughness = 100000.0f;
constexpr int kBarrelPoints = 2500;
constexpr int kEarthquakeBombType = 9;
constexpr const char* kItemUseFXPool = "itemUseFXPool";
constexpr const char* kItemUseFXInstance = "itemUseFXInstance";
constexpr int kItemUseFXInstances = 2;

// A square icon of the colour with a lighter rim; the ghost icon is the same, half transparent.
SImage ItemIcon(const unsigned char (&rgb)[3], bool ghost) {
  constexpr int kSize = 16;
  SImage image{kSize, kSize, std::vector<uint8_t>(kSize * kSize * 4)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const bool rim = x < 2 || y < 2 || x >= kSize - 2 || y >= kSize - 2;
      uint8_t* texel = &image.rgba[std::size_t((y * kSize + x) * 4)];
      for (int c = 0; c < 3; ++c) {
        texel[c] = rim ? uint8_t(std::min(255, rgb[c] + 80)) : rgb[c];
      }
      texel[3] = ghost ? 128 : 255;
    }
  }
  return image;
}

// An item's model: its body (a box actor of the half extents at the model's origin) and the
// switch "itemSwitch" whose first child "itemGrabbed" shows the item and is the box the
// placement test checks, standing a little above the model's origin; with the type's icon
// and ghost icon among its textures.
bool WriteItemModel(const std::string& folder, const SItemTemplate& item) {
  const std::string skin = std::string(item.model) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts;
  // The barrel's body has a health: when it runs out, the fuse sets the blast off.
  std::vector<std::pair<const char*, float>> health;
  if (std::strcmp(item.itemClass, "PActionItem") == 0 && item.type == kExplosiveBarrelType) {
    health.push_back({"TouchForceThreshold", kBarrelToughness});
  }
  parts.push_back({kItemBody,
                   -1,
                   "PPxActor",
                   PVec3{0.0f, 0.0f, 0.0f},
                   CentredBox(item.half.x, item.half.y, item.half.z),
                   {{"PxShape", 3}, {"Static", 0}},
                   health});
  parts.push_back({PItem::kSwitchName, -1, "PObjSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({PItem::kGrabbedName, 1, "", PVec3{0.0f, item.half.y + 0.05f, 0.0f},
                   CentredBox(item.half.x, item.half.y, item.half.z)});
  if (std::strcmp(item.itemClass, "PActionItem") == 0 && item.type == kEarthquakeBombType) {
    parts.push_back(ShockwavePart());
  }
  if (std::strcmp(item.itemClass, "PActionItem") == 0 && item.type == kExplosiveBarrelType) {
    parts.push_back(BlastSpherePart());
  }
  const std::vector<SModelTexture> textures = {
      {skin, MakeFacade(item.colour)},
      {PActionItem::ItemTypeToIconName(item.type), ItemIcon(item.colour, false)},
      {PActionItem::ItemTypeToGhostIconName(item.type), ItemIcon(item.colour, true)},
  };
  return SaveModel(folder, item.model, PartsClump(item.model, parts, kLitModelFlags, materials),
                   materials, textures);
}

// The item highlighter: a marker whose switch "highlightSwitch" holds the icon of each item
// type the mission's items have, hovering over the item the player may use; hidden until an
// item asks for it.
bool AddItemHighlighter(const std::string& folder, PLayer* layer) {
  const std::string skin = std::string(kItemHighlighterModel) + "_skin";
  std::vector<SModelMaterial> materials = {{skin, skin}};
  std::vector<SModelTexture> textures;
  const unsigned char glow[3] = {255, 240, 120};
  textures.push_back({skin, MakeFacade(glow)});
  std::vector<SFramePart> parts;
  parts.push_back(
      {PItemHighlighter::kSwitchName, -1, "PObjSwitch", PVec3{0.0f, 0.6f, 0.0f}, std::nullopt});
  std::vector<std::string> types;
  for (const SItemTemplate& item : kItemTemplates) {
    // The type's name lives as long as the program.
    const char* type = PActionItem::ItemTypeToName(item.type);
    if (std::find(types.begin(), types.end(), type) != types.end()) {
      continue;
    }
    types.push_back(type);
    const char* icon = PActionItem::ItemTypeToIconName(item.type);
    materials.push_back({icon, icon});
    textures.push_back({icon, ItemIcon(item.colour, false)});
    SMesh plate = CentredBox(0.3f, 0.3f, 0.02f);
    for (RpTriangle& triangle : plate.triangles) {
      triangle.matIndex = uint16_t(materials.size() - 1);
    }
    parts.push_back({type, 0, "", PVec3{0.0f, 0.0f, 0.0f}, plate});
  }
  parts.push_back(
      {"highlightArrow", -1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.1f, 0.2f, 0.1f)});
  bool ok = SaveModel(folder, kItemHighlighterModel,
                      PartsClump(kItemHighlighterModel, parts, kLitModelFlags, materials),
                      materials, textures);
  ok = WriteCompanionEntity(folder, kItemHighlighterModel,
                            PItemHighlighter::CreateNamed("itemHighlighterBehaviour")) &&
       ok;
  POCharRef* charRef = POCharRef::CreateNamed(kItemHighlighterModel);
  charRef->CreateFrame();
  charRef->SetCharFileName(kItemHighlighterModel);
  charRef->SetInitialVisibility(0);
  layer->AddChild(charRef);
  return ok;
}

// The barrel's explosion, centred on the model's root object; the fuse, a route that sets it
// off once the body's health has run out (a shockwave or a hard knock), re-armed by a
// physics reset.
bool WriteBarrelCompanion(const std::string& folder, const char* model) {
  auto* blast = PPxExplosion::CreateNamed(kBarrelExplosion);
  blast->m_radius = 10.0f;
  blast->m_duration = 0.4f;
  blast->m_touchForce = kPushTouchForce;
  blast->SetForce(1500.0f);
  blast->m_transformName = "char_RootObject";
  auto* fuse = PRouteEvent::CreateNamed("barrelFuse");
  fuse->SetEventOutNode(kItemBody);
  fuse->SetEventOutName("eStartTouchForceThreshold");
  fuse->SetEventInNode(kBarrelExplosion);
  fuse->SetEventInCommand(
      "import torva; blast = torva.GetEventNode(); blast.SetTrigger(0); blast.SetTrigger(1)");
  return WriteCompanionEntity(folder, model, {blast, fuse});
}

// "itemLayer": the hidden template char refs with their entities (each one item behaviour of
// the template's class), and the effect played where an item is used.
bool WriteItemLayer(const std::string& folder) {
  bool ok = true;
  PLayer* layer = PLayer::Create("itemLayer");
  for (const SItemTemplate& item : kItemTemplates) {
    ok = WriteItemModel(folder, item) && ok;
    POCharRef* charRef = POCharRef::CreateNamed(item.model);
    charRef->CreateFrame();
    charRef->SetCharFileName(item.model);
    charRef->SetInitialVisibility(0);
    layer->AddChild(charRef);
    PNode* node = GetNodeFactory()->CreateNodeByTypeName(item.itemClass);
    if (node == nullptr || !node->IsOfType(PActionItem::s_typeId)) {
      delete node;
      std::fprintf(stderr, "levelgen: no item class '%s'\n", item.itemClass);
      ok = false;
      continue;
    }
    auto* behaviour = static_cast<PActionItem*>(node);
    behaviour->SetName((std::string(item.entity) + "Item").c_str());
    behaviour->SetItemType(item.type);
    behaviour->SetDefaultCost(item.defaultCost);
    behaviour->SetAddToInventory(1);
    // The entity holds its item in both layer forms (the binary one reads no entity list).
    auto* entity = PEntity::CreateNamed(item.entity);
    entity->SetCharRefName(item.model);
    entity->AddBehaviour(behaviour);
    if (item.type == kExplosiveBarrelType) {
      // The blast's points, over the barrel's char ref.
      auto* points = PRoutePointsEvent::CreateNamed("barrelPoints");
      points->SetEventOutNode(kBarrelExplosion);
      points->SetEventOutName("eExplosionTriggered");
      points->SetPointsEventName("eExplosion");
      points->SetPoints(kBarrelPoints);
      entity->AddBehaviour(points);
    }
    if (auto* switcher = dynamic_cast<PBehaviourItem*>(behaviour)) {
      // The asteroid hail: the item switches the entity's hail.
      switcher->SetTargetBehaviourName("asteroidHail");
      entity->AddBehaviour(PAsteroidHail::CreateNamed("asteroidHail"));
    }
    layer->AddChild(entity);
    for (PBehaviour* each : entity->GetBehaviours()) {
      if (layer->HoldsChild(each)) {
        layer->RemoveChild(each);
      }
    }
  }
  ok = WriteBarrelCompanion(folder, kItemTemplates[0].model) && ok;
  ok = WriteBombCompanion(folder, kItemTemplates[1].model) && ok;
  AddItemLayerHazards(layer);
  auto* pool = PSharedCharacterBehaviour::CreateNamed(kItemUseFXPool);
  pool->SetCharacterFileName(kMissionPuffModel);
  pool->SetCharCount(kItemUseFXInstances);
  layer->AddChild(pool);
  PSpecialFXBehaviour* instance = CreatePSpecialFXBehaviour(kItemUseFXInstance);
  instance->SetAnimType(PSpecialFXBehaviour::kAnimNone);
  layer->AddChild(instance);
  PSpecialFXCharServer* server = CreatePSpecialFXCharServer(PActionItem::kUseFXServer);
  server->SetSharedCharacterName(kItemUseFXPool);
  server->SetBehaviourName(kItemUseFXInstance);
  server->SetCharCount(kItemUseFXInstances);
  layer->AddChild(server);
  ok = AddControllerItems(folder, layer) && ok;
  return WriteLayerFiles(folder, layer, nullptr) && ok;
}

// --- Hazards of the mission level: the item box, the manual drop, the army's launcher truck, the
// debris ball and the asteroid hail ---

constexpr const char* kItemBoxModel = "itemBox";
constexpr const char* kManualDropModel = "manualItemDrop";
constexpr const char* kArmyTruckModel = "armyTruck";
constexpr const char* kRollingBallModel = "rollingBall";
constexpr const char* kAsteroidModel = "asteroid";
constexpr const char* kRollingBallTemplate = "ControllableRollingBall";
constexpr int kBallItemType = 8;
constexpr int kBoxItems = 2;
constexpr int kAsteroidInstances = 16;
constexpr float kItemBoxHalf = 0.3f;
constexpr const char* kBoxJoint = "boxJoint";
constexpr const char* kLaunchLocators[] = {"launchLocator1", "launchLocator2"};

// The item box: its body inside the debris switch's "intact" child, two pieces in "debris",
// the icon "itemIcon" (a material of its own, which the box gives its item's icon) on the
// side facing away from what it is fixed to, and the joint's marker on the face at +x that
// reaches into the part it is glued to.
bool WriteItemBoxModel(const std::string& folder) {
  const unsigned char wood[3] = {170, 120, 60};
  const std::string skin = std::string(kItemBoxModel) + "_skin";
  const std::string icon = std::string(kItemBoxModel) + "_icon";
  const char* iconTexture = PActionItem::ItemTypeToIconName(PActionItem::kExplosiveBarrel);
  const std::vector<SModelMaterial> materials = {{skin, skin}, {icon, iconTexture}};
  const float h = kItemBoxHalf;
  const std::vector<std::pair<const char*, int32_t>> body = {{"PxShape", 3}, {"Static", 0}};
  const std::vector<std::pair<const char*, float>> mass = {{"MassTotal", 10.0f}};
  SMesh iconMesh = CentredBox(0.01f, h * 0.7f, h * 0.7f);
  for (RpTriangle& triangle : iconMesh.triangles) {
    triangle.matIndex = 1;
  }
  const std::vector<SFramePart> parts = {
      {"boxSwitch", -1, "PDebrisSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"intact", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"boxBody", 1, "PPxActor", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(h, h, h), body, mass},
      {"debris", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"boxPiece0", 3, "PPxActor", PVec3{0.0f, -h * 0.5f, 0.0f},
       CentredBox(h * 0.9f, h * 0.45f, h * 0.9f), body, mass},
      {"boxPiece1", 3, "PPxActor", PVec3{0.0f, h * 0.5f, 0.0f},
       CentredBox(h * 0.9f, h * 0.45f, h * 0.9f), body, mass},
      {PItemBox::kIconName, -1, "", PVec3{-h - 0.02f, 0.0f, 0.0f}, iconMesh},
      {kBoxJoint, -1, "", PVec3{h + 0.01f, 0.0f, 0.0f}, CentredBox(0.1f, 0.1f, 0.1f)},
  };
  const unsigned char red[3] = {200, 40, 30};
  return SaveModel(folder, kItemBoxModel,
                   PartsClump(kItemBoxModel, parts, kLitModelFlags, materials), materials,
                   {{skin, MakeFacade(wood)}, {iconTexture, ItemIcon(red, false)}});
}

// The box holds two barrels; its joint glues it to the wall it touches, and only the wall's
// fall (or a blast on the box itself) breaks it off.
bool WriteItemBoxCompanion(const std::string& folder) {
  auto* box = PItemBox::CreateNamed("itemBox");
  box->SetItemType(PActionItem::kExplosiveBarrel);
  box->SetNumItems(kBoxItems);
  auto* joint = PPxFixedJoint::CreateNamed(kBoxJoint);
  const int anyCharacter = 0;
  joint->SetAttribute("GlueWithinOwnCharacterOnly", &anyCharacter);
  joint->SetBreakableMaxForce(kJointForce * 10.0f);
  joint->SetBreakableMaxTorque(kJointTorque * 10.0f);
  return WriteCompanionEntity(folder, kItemBoxModel, {box, joint});
}

// The army's truck: a body with four wheels and two launch locators on its roof; its
// companion holds the wheels, the vehicle (no driver: it stands) and the missile launcher.
bool WriteArmyTruckModel(const std::string& folder) {
  const unsigned char olive[3] = {85, 95, 60};
  const std::string skin = std::string(kArmyTruckModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts = {{"body",
                                    -1,
                                    "PPxActor",
                                    PVec3{0.0f, 0.0f, 0.0f},
                                    CentredBox(1.1f, 0.5f, 2.6f),
                                    {{"PxShape", 3}, {"Static", 0}},
                                    {{"Mass", kCarMass * 3.0f}}}};
  std::vector<PBehaviour*> behaviours;
  static const char* const kWheels[4] = {"truckWheel0", "truckWheel1", "truckWheel2",
                                         "truckWheel3"};
  for (int i = 0; i < 4; ++i) {
    const PVec3 at{i % 2 == 0 ? 1.0f : -1.0f, -0.5f, i < 2 ? 1.7f : -1.7f};
    parts.push_back({kWheels[i], -1, "", at, CentredBox(0.2f, 0.4f, 0.4f)});
    PPxWheel* wheel = PPxWheel::CreateNamed((kWheels[i] + std::string("Behaviour")).c_str());
    wheel->m_wheelObjectName = kWheels[i];
    behaviours.push_back(wheel);
  }
  std::string locators;
  for (int i = 0; i < 2; ++i) {
    parts.push_back(
        {kLaunchLocators[i], -1, "", PVec3{i == 0 ? 0.5f : -0.5f, 1.2f, 0.0f}, std::nullopt});
    locators += (i == 0 ? "" : ", ") + std::string(kLaunchLocators[i]);
  }
  behaviours.push_back(PPxVehicle::CreateNamed("vehicle"));
  auto* launcher = PMissileLauncher::CreateNamed("missileLauncher");
  launcher->SetAttribute("LaunchLocators", locators.c_str());
  behaviours.push_back(launcher);
  bool ok = SaveModel(folder, kArmyTruckModel,
                      PartsClump(kArmyTruckModel, parts, kLitModelFlags, materials), materials,
                      {{skin, MakeFacade(olive)}});
  return WriteCompanionEntity(folder, kArmyTruckModel, behaviours) && ok;
}

// The rolling ball: its sphere body (the main actor) with the spiked "wreckingBall" shown while
// it eats, and a chain of three links above it glued to it and to one another. The clip "melt"
// turns the ball over the sixty seconds it lives.
bool WriteRollingBallModel(const std::string& folder) {
  const unsigned char steel[3] = {120, 125, 135};
  const std::string skin = std::string(kRollingBallModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  const float r = 2.0f;
  std::vector<SFramePart> parts = {
      {"ballBody",
       -1,
       "PPxActor",
       PVec3{0.0f, 0.0f, 0.0f},
       CentredBox(r, r, r),
       {{"PxShape", 1}, {"Static", 0}}},
      {"wreckingBall", 0, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(r * 1.05f, r * 0.3f, r * 1.05f)},
      {PItem::kSwitchName, -1, "PObjSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {PItem::kGrabbedName, 2, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(r, r, r)},
  };
  std::vector<PBehaviour*> behaviours;
  for (int i = 1; i <= 3; ++i) {
    const float y = r + 0.4f * float(2 * i - 1);
    parts.push_back({i == 1 ? "lineSeg1" : (i == 2 ? "lineSeg2" : "lineSeg3"),
                     -1,
                     "PPxActor",
                     PVec3{0.0f, y, 0.0f},
                     CentredBox(0.1f, 0.38f, 0.1f),
                     {{"PxShape", 3}, {"Static", 0}}});
    const char* marker = i == 1 ? "chainJoint1" : (i == 2 ? "chainJoint2" : "chainJoint3");
    parts.push_back({marker, -1, "", PVec3{0.0f, y - 0.4f, 0.0f}, CentredBox(0.05f, 0.05f, 0.05f)});
    behaviours.push_back(PPxFixedJoint::CreateNamed(marker));
  }
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  behaviours.push_back(player);
  bool ok = SaveModel(
      folder, kRollingBallModel, PartsClump(kRollingBallModel, parts, kLitModelFlags, materials),
      materials, {{skin, MakeFacade(steel)}}, +[](PTokenWriter& w) {
        WriteTurnClips(w, {{"melt", 0.0f, 1800.0f, "ballTurn", "wreckingBall"}});
      });
  return WriteCompanionEntity(folder, kRollingBallModel, behaviours) && ok;
}

// An asteroid of the hail: a rock body inside a debris switch that bursts into two pieces on a
// hard hit; its clip "fall" of ten seconds ends its turn, and the server may use it again.
bool WriteAsteroidModel(const std::string& folder) {
  const unsigned char rock[3] = {110, 90, 80};
  const std::string skin = std::string(kAsteroidModel) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  const std::vector<std::pair<const char*, int32_t>> body = {{"PxShape", 1}, {"Static", 0}};
  const std::vector<SFramePart> parts = {
      {"rockSwitch", -1, "PDebrisSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"intact", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"rockBody",
       1,
       "PPxActor",
       PVec3{0.0f, 0.0f, 0.0f},
       CentredBox(0.8f, 0.8f, 0.8f),
       body,
       {{"MassTotal", 200.0f}, {"TouchForceThreshold", 5000.0f}}},
      {"debris", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt},
      {"rockPiece0",
       3,
       "PPxActor",
       PVec3{0.4f, 0.0f, 0.0f},
       CentredBox(0.4f, 0.4f, 0.4f),
       body,
       {{"MassTotal", 100.0f}}},
      {"rockPiece1",
       3,
       "PPxActor",
       PVec3{-0.4f, 0.0f, 0.0f},
       CentredBox(0.4f, 0.4f, 0.4f),
       body,
       {{"MassTotal", 100.0f}}},
  };
  bool ok = SaveModel(
      folder, kAsteroidModel, PartsClump(kAsteroidModel, parts, kLitModelFlags, materials),
      materials, {{skin, MakeFacade(rock)}}, +[](PTokenWriter& w) {
        WriteTurnClips(w, {{"fall", 0.0f, 300.0f, "rockTurn", "rockSwitch"}});
      });
  auto* player = PAniPlayer::CreateNamed("aniPlayer");
  player->SetAniControlTarget("aniControl");
  return WriteCompanionEntity(folder, kAsteroidModel, player) && ok;
}

bool WriteHazardModels(const std::string& folder) {
  const unsigned char blue[3] = {60, 120, 230};
  bool ok = WriteItemBoxModel(folder);
  ok = WriteItemBoxCompanion(folder) && ok;
  ok = WriteDropModel(folder, kManualDropModel, blue, true) && ok;
  ok = WriteCompanionEntity(folder, kManualDropModel, DropPlayer()) && ok;
  ok = WriteArmyTruckModel(folder) && ok;
  ok = WriteRollingBallModel(folder) && ok;
  return WriteAsteroidModel(folder) && ok;
}

// In "commonMissionLayer": the item box glued to the first floor's west wall of the first
// target building, a barrel's item drop placed by hand on the street south of the park, and
// the army's truck in the city's far corner, out of the UFO's way.
void AddMissionHazards(PLayer* layer) {
  const PVec3 park = GetSignPosition();
  const SDestructible& first = GetDestructibles()[0];
  const PVec3 box{park.x + first.dx - first.half - kItemBoxHalf - 0.01f,
                  kStoreyHeight + (kStoreyHeight - 2.0f * kSlabHalf) * 0.5f, park.z + first.dz};
  POCharRef* boxRef = POCharRef::CreateNamed("itemBox01");
  boxRef->CreateFrame();
  boxRef->SetCharFileName(kItemBoxModel);
  boxRef->SetPosition(box);
  layer->AddChild(boxRef);

  auto* drop = PItemDrop::CreateNamed("manualItemDrop01Drop");
  drop->SetManualSpawn(true);
  drop->SetItemType(PActionItem::kExplosiveBarrel);
  AddEntityWithCharRef(layer, "manualItemDrop01Entity", "manualItemDrop01", kManualDropModel,
                       PVec3{park.x, 0.4f, park.z - 30.0f}, drop);

  const float size = GetCitySize();
  POCharRef* truck = POCharRef::CreateNamed("armyTruck01");
  truck->CreateFrame();
  truck->SetCharFileName(kArmyTruckModel);
  truck->SetPosition(PVec3{size - 8.0f, kCarHeight + 0.2f, size - 14.0f});
  layer->AddChild(truck);
}

// In "itemLayer": the asteroids' server and the rolling ball's template, hidden: an entity bound
// to its char ref with the ball's item and the debris ball.
void AddItemLayerHazards(PLayer* layer) {
  AddEffectServer(layer, PAsteroidHail::kServerName, kAsteroidModel, kAsteroidInstances,
                  PSpecialFXBehaviour::kAnimPlay);
  POCharRef* charRef = POCharRef::CreateNamed(kRollingBallModel);
  charRef->CreateFrame();
  charRef->SetCharFileName(kRollingBallModel);
  charRef->SetInitialVisibility(0);
  layer->AddChild(charRef);
  auto* item = PActionItem::CreateNamed("rollingBallItem");
  item->SetItemType(kBallItemType);
  item->SetAddToInventory(1);
  auto* ball = PDebrisBall::CreateNamed("debrisBall");
  auto* entity = PEntity::CreateNamed(kRollingBallTemplate);
  entity->SetCharRefName(kRollingBallModel);
  entity->AddBehaviour(item);
  entity->AddBehaviour(ball);
  layer->AddChild(entity);
  for (PBehaviour* behaviour : {static_cast<PBehaviour*>(item), static_cast<PBehaviour*>(ball)}) {
    if (layer->HoldsChild(behaviour)) {
      layer->RemoveChild(behaviour);
    }
  }
}

// The layers and screen layers a mission loads into its level.
bool WriteMissionLayers(const std::string& folder) {
  bool ok = WriteActionScreens(folder);
  ok = WritePuzzleScreens(folder) && ok;
  ok = WriteMissionScreens(folder) && ok;
  ok = WriteScoreFX(folder) && ok;
  ok = WriteCommonMissionLayer(folder) && ok;
  ok = WriteItemLayer(folder) && ok;
  ok = WriteCraneLayer(folder) && ok;
  return WriteSurvivalScreens(folder) && ok;
}

// The city under "levels/<level>/". A mission level has the road surfaces on its ground and
// no level location in its flow layer (its mission brings one), and leaves the shared
// scripts and entity files to the test city.
bool WriteCity(const std::string& dataRoot, const char* level, bool mission) {
  g_roadSurfaces = mission;
  const std::string folder = dataRoot + "levels/" + level + "/";
  bool ok = true;

  DictionaryBuilder textures;
  textures.Add(kTextureAsphalt, MakeAsphalt());
  textures.Add(kTextureStreet, MakeStreetLines());
  textures.Add(kTextureGrass, MakeGrass());
  textures.Add(kTextureSky, MakeSky());
  AddMenuTextures(textures);
  if (mission) {
    // The icon of debris and of rewards without an item.
    const unsigned char rubble[3] = {140, 110, 80};
    textures.Add(kTextureDebrisIcon, ItemIcon(rubble, false));
  }
  ok = textures.Save(folder + kSceneName + "_textures.dic") && ok;

  // The render world in both forms: ".bwi" while binaries load, ".bsx" for the editor's mode.
  RpWorld* render = GroundWorld(false);
  ok = SaveRecord(folder + kSceneName + ".bwi", *render) && ok;
  ok = SaveRecord(folder + kSceneName + ".bsx", *render) && ok;
  RpWorld::Release(render);
  RpWorld* collision = GroundWorld(true);
  ok = SaveRecord(folder + kSceneName + "_C.bsx", *collision) && ok;
  RpWorld::Release(collision);

  ok = WriteSceneFile(folder + kSceneName + ".pra") && ok;
  ok = WriteModels(folder) && ok;

  // Ground layer: a marker at every street crossing.
  std::vector<SPlaced> crossings;
  for (const SCell& cell : GetCells()) {
    if (cell.kind == ECellKind::kCrossing) {
      char name[32];
      std::snprintf(name, sizeof name, "crossing%02d", int(crossings.size()) + 1);
      crossings.push_back(
          SPlaced{name, PVec3{(cell.x0 + cell.x1) * 0.5f, 0.0f, (cell.z0 + cell.z1) * 0.5f}});
    }
  }
  ok = WriteLayer(folder, kGroundLayer, crossings, nullptr) && ok;

  // Buildings layer: the placements, each with an entity of the building definition bound to it.
  std::vector<SPlaced> placements{SPlaced{kBlastSpot, GetBlastPosition()}};
  TiXmlElement entities("layerEntities");
  for (const SBuilding& b : GetBuildings()) {
    placements.push_back(SPlaced{b.name, b.position});
    TiXmlElement entity("entity");
    entity.SetAttribute("name", (b.name + "Entity").c_str());
    TextElement(&entity, "ExtendedEntityNames", kBuildingEntity);
    TextElement(&entity, "CharRefName", b.name.c_str());
    entities.InsertEndChild(entity);
  }

  PLayer* buildings = PlacedLayer(kBuildingsLayer, placements);
  AddBlastNodes(buildings, mission);
  AddShadowNodes(buildings);
  AddCanvas(buildings);
  ok = WriteLayerFiles(folder, buildings, &entities) && ok;
  if (!mission) {
    ok = WriteBlastScript(dataRoot) && ok;
    ok = WriteKioskScript(dataRoot) && ok;
    ok = WriteFeatureScripts(dataRoot) && ok;
  }

  // Flow layer: the level's level location, named as the level, and the wind everywhere,
  // looping from the level's start (the hum belongs to its building).
  PLayer* flow = PLayer::Create(kFlowLayer);
  if (!mission) {
    flow->AddChild(PLevelLocation::CreateNamed(kLevelName));
  }
  auto* wind = PSound2DBehaviour::CreateNamed("cityAmbienceSound");
  wind->SetFilename("cityAmbience");
  wind->SetLoop(1);
  wind->SetPlay(1);
  flow->AddChild(wind);
  // A light haze of the sky's horizon colour: without a fog of its own the level would take
  // the device's default, which is thick.
  auto* fog = PFog::CreateNamed("cityFog");
  fog->m_fogColor = PVec4{0.78f, 0.86f, 0.97f, 1.0f};
  fog->m_fogDensity = 0.002f;
  flow->AddChild(fog);
  // The park's gate on its side towards -z, with its marker beside it.
  const PVec3 park = GetSignPosition();
  auto* marker = new PObject;
  marker->SetName(kGateMarker);
  marker->CreateFrame();
  marker->SetPosition(PVec3{park.x + 2.0f, 0.0f, park.z - 8.0f});
  flow->AddChild(marker);
  auto* gate = PProxymitySensor::CreateNamed(kGateSensor);
  gate->CreateFrame();
  gate->SetPosition(PVec3{park.x, 0.0f, park.z - 8.0f});
  flow->AddChild(gate);
  // The walking figures' routes.
  for (int walker = 0; walker < GetCityScale().walkers; ++walker) {
    const std::vector<PVec3> route = GetWalkerRoute(walker);
    for (std::size_t i = 0; i < route.size(); ++i) {
      auto* point = new PObject;
      point->SetName(GetWalkerRouteName(int(i), walker).c_str());
      point->CreateFrame();
      point->SetPosition(route[i]);
      flow->AddChild(point);
    }
  }
  if (mission) {
    AddStreetLife(flow);
    ok = WriteFigureModel(folder, kPedestrianModel) && ok;
  }
  ok = WriteLayerFiles(folder, flow, nullptr) && ok;
  ok = WriteTrafficLayer(folder) && ok;

  // The screen layer every level loads: the menu helper's questions over the streets.
  ok = WriteCityScreenLayer(folder, false) && ok;

  if (mission) {
    ok = WriteMissionBuildings(folder) && ok;
    ok = WriteRadioAndIslandModels(folder) && ok;
    // Every mission's level finds them, a level of the level editor too.
    ok = WriteMissionLayers(dataRoot) && ok;
  } else {
    ok = WriteEntityFiles(dataRoot) && ok;
  }
  return ok;
}

}  // namespace

bool WriteScreenCharacter(const std::string& folder, const char* name,
                          const std::vector<SScreenItem>& items,
                          const std::vector<PBehaviour*>& behaviours) {
  std::vector<SScreenPart> parts;
  for (const SScreenItem& item : items) {
    parts.push_back(
        {item.icon ? SScreenPart::kPlane : SScreenPart::kText, item.name, item.at, item.scale});
  }
  const bool ok = SaveScreenModel(folder, name, parts, nullptr);
  return WriteCompanionEntity(folder, name, behaviours) && ok;
}

bool WriteScreenLayer(const std::string& folder, const char* layerName,
                      const std::vector<const char*>& characters) {
  PLayer* layer = PLayer::Create(layerName);
  for (const char* name : characters) {
    POCharRef* charRef = POCharRef::CreateNamed(name);
    charRef->CreateFrame();
    charRef->SetPosition(PVec3{0.0f, 0.0f, 0.5f});
    charRef->SetCharFileName(name);
    layer->AddChild(charRef);
  }
  return WriteLayerFiles(folder, layer, nullptr);
}

bool WriteCityMenu(const std::string& dataRoot) {
  const std::string folder = dataRoot + GetLevelFolder();
  const bool ok = WriteMenuCharacters(folder, true);
  return WriteCityScreenLayer(folder, true) && ok;
}

bool WriteTestCity(const std::string& dataRoot, bool buildingBodies) {
  g_buildingBodies = buildingBodies;
  return WriteCity(dataRoot, kLevelName, false);
}

bool WriteMissionLevel(const std::string& dataRoot) {
  g_buildingBodies = true;
  return WriteCity(dataRoot, kMissionLevel, true) && WriteActionCameras(dataRoot) &&
         WriteStreetLife(dataRoot);
}

namespace {

// A level of the menu's backdrop world under "levels/<level>/": its texture dictionary, world
// files and scene file.
bool WriteBackdropLevel(const std::string& folder) {
  bool ok = true;
  DictionaryBuilder textures;
  AddMenuTextures(textures);
  ok = textures.Save(folder + kSceneName + "_textures.dic") && ok;
  RpWorld* world = MenuBackdropWorld();
  ok = SaveRecord(folder + kSceneName + ".bwi", *world) && ok;
  ok = SaveRecord(folder + kSceneName + ".bsx", *world) && ok;
  RpWorld::Release(world);
  return WriteSceneFile(folder + kSceneName + ".pra", false) && ok;
}

}  // namespace

bool WriteTestLevel(const std::string& dataRoot) {
  const std::string folder = dataRoot + "levels/" + kTestLevel + "/";
  bool ok = WriteBackdropLevel(folder);
  // The layer "test": the level location and its start camera, looking at the origin.
  PLayer* layer = PLayer::Create(kTestLevel);
  PNode* location = GetNodeFactory()->CreateNodeByTypeName("PTest");
  if (auto* test = dynamic_cast<PDNode*>(location)) {
    test->SetName(kTestLevel);
    layer->AddChild(test);
  } else {
    delete location;
    ok = Failed(folder + "layers/test.pbl (no class PTest)");
  }
  auto* camera = new PObject;
  camera->SetName(kTestStartCamera);
  camera->CreateFrame();
  camera->SetPosition(PVec3{0.0f, 2.0f, kMenuCameraDistance});
  camera->SetShape(CreatePCamera((std::string(kTestStartCamera) + "Shape").c_str()));
  layer->AddChild(camera);
  // A walking player character in front of the camera, in the street figure.
  auto* player = PWalkingPlayerCharacter::CreateNamed("playerCharacter");
  player->SetSkinName("skinSport");
  player->SetEyeName(kFigureEyes[0]);
  AddEntityWithCharRef(layer, "playerEntity", "player", kPedestrianModel, PVec3{0.0f, 0.0f, 0.0f},
                       player);
  ok = WriteFigureModel(folder, kPedestrianModel) && ok;
  ok = WriteLayerFiles(folder, layer, nullptr) && ok;
  ok = WriteEmptyLayers(folder, {"commonScreenLayer"}) && ok;
  return ok;
}

namespace {

// A char ref of that character at the position, in the layer.
void AddCharRef(PLayer* layer, const char* name, const char* character, const PVec3& at) {
  POCharRef* charRef = POCharRef::CreateNamed(name);
  charRef->CreateFrame();
  charRef->SetCharFileName(character);
  charRef->SetPosition(at);
  layer->AddChild(charRef);
}

// The editor's own models: its pieces, the boundary marker and the ground of a new level.
bool WriteCementModels(const std::string& dataRoot) {
  bool ok = WriteEditorPieceModels(dataRoot);
  ok = WriteCementGadgetModels(dataRoot) && ok;
  const std::string side = std::string(kWalkabilityMarkerModel) + "_side";
  const std::string cap = std::string(kWalkabilityMarkerModel) + "_top";
  // Blue: the editor draws the boundary between the markers in red.
  const unsigned char blue[3] = {40, 90, 200};
  const unsigned char white[3] = {240, 240, 240};
  const SBuilding post{kWalkabilityMarkerModel, PVec3{0, 0, 0}, 0.3f, 0.3f, 2.0f, {40, 90, 200}};
  ok = WriteModel(dataRoot, kWalkabilityMarkerModel, BuildingMesh(post), kLitModelFlags,
                  {{side, side}, {cap, cap}},
                  {{side, SolidImage(blue)}, {cap, SolidImage(white)}}) &&
       ok;
  const std::string surface = std::string(kCementGroundModel) + "_surface";
  const unsigned char grey[3] = {120, 124, 118};
  const float h = kCementGroundHalfSize;
  SMesh ground;
  ground.Quad({-h, 0, -h}, {h, 0, -h}, {-h, 0, h}, {h, 0, h}, kUp, 1, 1, 0);
  return WriteModel(dataRoot, kCementGroundModel, ground, kLitModelFlags, {{surface, surface}},
                    {{surface, SolidImage(grey)}}) &&
         ok;
}

// The level browser's pictures, found by name among the characters' textures: a level
// without a thumbnail (a dark frame, crossed) and the entry that starts a new level (a
// light plus).
bool WriteCementIcons(const std::string& dataRoot) {
  constexpr int kSize = 64;
  const auto draw = [](const unsigned char(&back)[3], const unsigned char(&mark)[3], bool cross) {
    SImage image{kSize, kSize, std::vector<uint8_t>(size_t(kSize) * kSize * 4)};
    for (int v = 0; v < kSize; ++v) {
      for (int u = 0; u < kSize; ++u) {
        const bool frame = u < 4 || v < 4 || u >= kSize - 4 || v >= kSize - 4;
        const bool onMark = cross ? std::abs(u - v) < 3 || std::abs(u + v - (kSize - 1)) < 3
                                  : (std::abs(2 * u - (kSize - 1)) < 8 && v > 12 && v < 52) ||
                                        (std::abs(2 * v - (kSize - 1)) < 8 && u > 12 && u < 52);
        const unsigned char* rgb = frame || onMark ? mark : back;
        uint8_t* pixel = &image.rgba[(size_t(v) * kSize + u) * 4];
        pixel[0] = rgb[0];
        pixel[1] = rgb[1];
        pixel[2] = rgb[2];
        pixel[3] = 255;
      }
    }
    return image;
  };
  const unsigned char slate[3] = {50, 54, 60};
  const unsigned char grey[3] = {140, 140, 140};
  const unsigned char teal[3] = {30, 110, 120};
  const unsigned char white[3] = {235, 235, 235};
  bool ok = true;
  for (const auto& [name, image] : {std::pair{"iconCementNoThumb", draw(slate, grey, true)},
                                    std::pair{"iconCementNewLevel", draw(teal, white, false)}}) {
    const std::vector<uint8_t> file = MakeDXT1File(image);
    ok = WriteBytes(dataRoot + "characters/textures/" + name + ".dds", file.data(), file.size()) &&
         ok;
  }
  return ok;
}

// The editor's hint dialog (its HUDs come with their menus) with what it is made of: the
// dialog, its buttons' style and the menu textures, which a level without a folder of its own
// finds among the characters' textures.
bool WriteCementDialog(const std::string& dataRoot) {
  bool ok = WriteDialogCharacter(dataRoot);
  ok = WriteButtonStyle(dataRoot, kMenuStyle, 1.0f) && ok;
  RpAtomic::EmptyInstanceTable();
  for (const SMenuTexture& texture : kMenuTextures) {
    const std::vector<uint8_t> file = MakeDXT1File(SolidImage(texture.rgb));
    ok = WriteBytes(dataRoot + "characters/textures/" + texture.name + ".dds", file.data(),
                    file.size()) &&
         ok;
  }
  return ok;
}

// The editor cursor's model: a flat ring on the ground and the icon switch with its two
// looks, "regular" and "invalid".
bool WriteCementCursorModel(const std::string& dataRoot) {
  const unsigned char paint[3] = {90, 200, 240};
  const std::string skin = std::string(kCementCursorModel) + "_skin";
  // A box's sides and its top.
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  std::vector<SFramePart> parts;
  parts.push_back(
      {"cementCursorMarker", -1, "", PVec3{0.0f, 0.05f, 0.0f}, CentredBox(0.6f, 0.05f, 0.6f)});
  parts.push_back(
      {PCementCursor::kIconSwitchName, -1, "PObjSwitch", PVec3{0.0f, 0.8f, 0.0f}, std::nullopt});
  const int icons = int(parts.size()) - 1;
  parts.push_back({"regular", icons, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.2f, 0.2f, 0.2f)});
  parts.push_back({"invalid", icons, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.3f, 0.05f, 0.3f)});
  return SaveModel(dataRoot, kCementCursorModel,
                   PartsClump(kCementCursorModel, parts, kLitModelFlags, materials), materials,
                   {{skin, MakeFacade(paint)}});
}

// The editor's tools under their manager, in the order the shortcuts find them.
void AddCementTools(PLayer* layer) {
  layer->AddChild(PCementToolManager::CreateNamed("cementToolManager"));
  layer->AddChild(PCementToolCreator::CreateNamed("cementToolCreator"));
  layer->AddChild(PCementToolSelector::CreateNamed("cementToolSelector"));
  layer->AddChild(PCementToolMover::CreateNamed("cementToolMover"));
  layer->AddChild(PCementToolRotate::CreateNamed("cementToolRotate"));
  layer->AddChild(PCementToolPainter::CreateNamed("CementToolPainter"));
  layer->AddChild(PCementToolFill::CreateNamed("CementToolFill"));
  layer->AddChild(PCementToolScale::CreateNamed("CementToolScale"));
  layer->AddChild(PCementToolLayers::CreateNamed("CementToolLayers"));
  // The undo history the tools record into.
  layer->AddChild(PCementHistoryManager::CreateNamed("cementHistory"));
}

// The editor's screen layer: the screen camera, the hint dialog's char ref, the creator's menus.
bool WriteCementScreenLayer(const std::string& dataRoot) {
  PLayer* layer = PLayer::Create(kCementScreenLayer);
  AddScreenCamera(layer);
  AddCharRef(layer, kDialogCharacter, kDialogCharacter, PVec3{0.0f, 0.0f, kDialogDepth});
  const bool ok = WriteCementMenus(dataRoot, layer);
  return WriteCementDialog(dataRoot) && WriteLayerFiles(dataRoot, layer, nullptr) && ok;
}

}  // namespace

// The mission's route: a path placed as editor markers, its start the entity's curve point
// and two further points named after it.
void AddMissionRoute(PLayer* mission) {
  auto* path = PVehiclePath::CreateNamed("missionRoutePath");
  path->m_autoRespawn = 0;
  AddEntityWithCharRef(mission, "missionRouteEntity", "missionRoute", kCurvePointModel,
                       PVec3{-20.0f, 0.0f, -20.0f}, path);
  AddCharRef(mission, "missionRouteCurvePoint1", kCurvePointModel, PVec3{0.0f, 0.0f, -25.0f});
  AddCharRef(mission, "missionRouteCurvePoint2", kCurvePointModel, PVec3{20.0f, 0.0f, -20.0f});
}

bool WriteCementLevelContent(const std::string& dataRoot) {
  bool ok = WriteCementModels(dataRoot);
  ok = WriteCementIcons(dataRoot) && ok;
  // A new level's own layer: the walkable area's four markers, up, right, down and left.
  PLayer* level = PLayer::Create(PCementLevel::kNewLevelLayer);
  const float b = kWalkableHalfSize;
  AddCharRef(level, "walkabilityBoundaryRefUp", kWalkabilityMarkerModel, PVec3{0, 0, b});
  AddCharRef(level, "walkabilityBoundaryRefRight", kWalkabilityMarkerModel, PVec3{b, 0, 0});
  AddCharRef(level, "walkabilityBoundaryRefDown", kWalkabilityMarkerModel, PVec3{0, 0, -b});
  AddCharRef(level, "walkabilityBoundaryRefLeft", kWalkabilityMarkerModel, PVec3{-b, 0, 0});
  ok = WriteLayerFiles(dataRoot, level, nullptr) && ok;
  // The empty mission: the ground the level is built on and where its army arrives.
  PLayer* mission = PLayer::Create(PCementLevel::kEmptyMissionLayer);
  // Just below the editor's lines on the ground, which would otherwise fight it for depth.
  AddCharRef(mission, "cementGroundRef", kCementGroundModel, PVec3{0, -0.1f, 0});
  AddMissionRoute(mission);
  ok = WriteLayerFiles(dataRoot, mission, nullptr) && ok;
  // The editor's layer: its camera object "playerCamera", looking down on the walkable area,
  // and the editor camera that drives it.
  PLayer* editor = PLayer::Create(kCementLayer);
  auto* camera = new PObject;
  camera->SetName(kCementCameraObject);
  camera->CreateFrame();
  camera->SetPosition(PVec3{0.0f, 60.0f, -70.0f});
  camera->SetShape(CreatePCamera((std::string(kCementCameraObject) + "Shape").c_str()));
  editor->AddChild(camera);
  editor->AddChild(PCementCamera::CreateNamed("cementCamera"));
  // The tools and the cursor, the object under the pointer in the level.
  AddCementTools(editor);
  ok = WriteCementCursorModel(dataRoot) && ok;
  AddEntityWithCharRef(editor, "cementCursorEntity", kCementCursorModel, kCementCursorModel,
                       PVec3{0.0f, 0.0f, 0.0f}, PCementCursor::CreateNamed("cementCursor"));
  // The editor's bloom, on from the start: the editor dims it behind its dialogs.
  PBloom* bloom = PBloom::CreateNamed("bloomBaseEffect|bloom");
  bloom->m_initialActive = 1;
  editor->AddChild(bloom);
  ok = WriteLayerFiles(dataRoot, editor, nullptr) && ok;
  // What a level without a ground of its own gets of a mission: the army's start.
  PLayer* defaults = PLayer::Create(kDefaultMissionElementsLayer);
  auto* start = new PObject;
  start->SetName("armyStartPoint");
  start->CreateFrame();
  start->SetPosition(PVec3{0.0f, 0.0f, -b});
  defaults->AddChild(start);
  ok = WriteLayerFiles(dataRoot, defaults, nullptr) && ok;
  ok = WriteCementScreenLayer(dataRoot) && ok;
  // The screen layer every level loads, for the levels without a folder of their own.
  return WriteEmptyLayers(dataRoot, {"commonScreenLayer"}) && ok;
}

bool WriteMainLevel(const std::string& dataRoot) {
  bool ok = WriteFrontEnd(dataRoot + "levels/" + kMainLevel + "/");
  return WriteCreditsLevel(dataRoot) && ok;
}

}  // namespace citygen

// --- What the writers beside this one take of it (CityWriterParts.h) ---

namespace citygen {

bool WriteRigModel(const std::string& folder, const char* model, const std::vector<SRigPart>& parts,
                   const std::vector<PBehaviour*>& companion) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(model, &root);
  std::vector<SModelMaterial> materials;
  std::vector<SModelTexture> textures;
  const auto addMaterial = [&](const std::string& material, const std::string& texture,
                               const unsigned char(&rgb)[3]) {
    for (const SModelMaterial& m : materials) {
      if (m.name == material) {
        return;
      }
    }
    materials.push_back({material, texture});
    textures.push_back({texture, SolidImage(rgb)});
  };
  for (const SRigPart& part : parts) {
    const std::string shape = std::string(part.name) + "Shape";
    const std::string material =
        part.material[0] != '\0' ? part.material : std::string(model) + "Mat";
    const std::string texture = std::string(model) + "_" + part.name;
    switch (part.kind) {
      case SRigPart::kLocator:
        NamedFrame(root, part.name, part.at);
        break;
      case SRigPart::kText: {
        RwFrame* frame = NamedFrame(root, part.name, part.at);
        AddAtomic(frame, shape.c_str(), "3DText", SquareQuad(part.half.y), kHudTextTexture,
                  kHudTextMaterial);
        const unsigned char white[3] = {255, 255, 255};
        addMaterial(kHudTextMaterial, kHudTextTexture, white);
        break;
      }
      case SRigPart::kPanel: {
        RwFrame* frame = NamedFrame(root, part.name, part.at);
        SMesh panel;
        const float x = part.half.x;
        const float y = part.half.y;
        panel.Quad({-x, -y, 0}, {x, -y, 0}, {-x, y, 0}, {x, y, 0}, {0, 0, 1}, 1, 1, 0);
        AddAtomic(frame, shape.c_str(), "Mesh", panel, texture, material);
        addMaterial(material, texture, part.rgb);
        break;
      }
      case SRigPart::kBoxActor: {
        RwFrame* frame = NamedFrame(root, part.name, part.at, "PPxActor");
        for (const auto& [attribute, value] : {std::pair{"PxShape", 3}, std::pair{"Static", 0}}) {
          const int index =
              RwFrame::AddUserDataArray(frame, attribute, RpUserDataArray::kFormatInt, 1);
          RpUserDataArray::SetInt(RwFrame::GetUserDataArray(frame, index), 0, value);
        }
        // The box takes its walls and its top in the one material.
        AddAtomic(frame, shape.c_str(), "PxShape",
                  CentredBox(part.half.x, part.half.y, part.half.z), texture, material, 2);
        addMaterial(material, texture, part.rgb);
        break;
      }
    }
  }
  bool ok = SaveModel(folder, model, clump, materials, textures);
  RpAtomic::EmptyInstanceTable();
  if (!companion.empty()) {
    ok = WriteCompanionEntity(folder, model, companion) && ok;
  }
  return ok;
}

bool WriteRigLayer(const std::string& folder, PLayer* layer) {
  return WriteLayerFiles(folder, layer, nullptr);
}

bool WriteRigBackdropLevel(const std::string& folder) { return WriteBackdropLevel(folder); }

bool WriteRigStartupScript(const std::string& dataRoot, const char* className,
                           const std::string& text) {
  return WriteStartupScript(dataRoot, className, text);
}

bool WriteRigMissionBuildings(const std::string& folder) { return WriteMissionBuildings(folder); }

std::vector<std::pair<std::string, PVec3>> GetRigMissionBuildingPlaces() {
  std::vector<std::pair<std::string, PVec3>> places;
  for (const SDestructible& b : GetDestructibles()) {
    places.emplace_back(b.model, PVec3{b.dx, 0.0f, b.dz});
  }
  return places;
}

std::vector<SFootprint> GetMissionBuildingFootprints() {
  const PVec3 park = GetSignPosition();
  std::vector<SFootprint> footprints;
  for (const SDestructible& b : GetDestructibles()) {
    footprints.push_back({PVec3{park.x + b.dx, 0.0f, park.z + b.dz}, b.half});
  }
  return footprints;
}

}  // namespace citygen

// --- The writer kit ---

namespace citygen {

namespace {

const std::vector<SKitClip>* g_kitClips = nullptr;
const std::vector<SKitTurn>* g_kitTurns = nullptr;

void WriteKitAnimation(PTokenWriter& w) {
  if (g_kitClips == nullptr || g_kitClips->empty()) {
    return;
  }
  w.Begin("AniBlock", "aniControl");
  w.Field("clips").Int(int32_t(g_kitClips->size()));
  for (const SKitClip& clip : *g_kitClips) {
    w.String(clip.name).Float(clip.start).Float(clip.end).Float(30.0f);
  }
  w.End();
  for (const SKitTurn& turn : *g_kitTurns) {
    w.Begin("AniChannel", (std::string(turn.target) + "Turn").c_str());
    w.Field("anim").Begin("AniQuat");
    w.Field("keys").Int(int32_t(turn.keys.size()));
    for (const auto& key : turn.keys) {
      w.Float(key.first);
    }
    w.Field("values").Int(int32_t(turn.keys.size()));
    for (const auto& key : turn.keys) {
      w.Rotation(turn.axis, key.second);
    }
    w.End();
    w.Field("target").String(turn.target);
    w.Field("targetAttr").String("Rotation");
    w.Field("aniControl").String("aniControl");
    w.End();
  }
}

SMesh GlobeMesh(float r) {
  SMesh mesh;
  constexpr int kRings = 8;
  constexpr int kSegments = 12;
  const auto point = [r](int ring, int segment) {
    const float theta = 3.14159265f * float(ring) / float(kRings);
    const float phi = 6.2831853f * float(segment) / float(kSegments);
    return PVec3{r * std::sin(theta) * std::cos(phi), r * std::cos(theta),
                 r * std::sin(theta) * std::sin(phi)};
  };
  for (int i = 0; i < kRings; ++i) {
    for (int j = 0; j < kSegments; ++j) {
      const PVec3 a = point(i, j), b = point(i, j + 1), c = point(i + 1, j),
                  d = point(i + 1, j + 1);
      PVec3 n{a.x + b.x + c.x + d.x, a.y + b.y + c.y + d.y, a.z + b.z + c.z + d.z};
      Vec3Normalize(n, n);
      mesh.Quad(a, b, c, d, n, 1, 1, 0);
    }
  }
  return mesh;
}

}  // namespace

bool WriteKitModel(const std::string& folder, const char* name, const std::vector<SKitPart>& parts,
                   const std::vector<KitColour>& colours, const std::vector<SKitClip>& clips,
                   const std::vector<SKitTurn>& turns, const std::vector<PBehaviour*>& behaviours) {
  std::vector<SModelMaterial> materials;
  std::vector<SModelTexture> textures;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::string texture = std::string(name) + "_colour" + std::to_string(i);
    materials.push_back({texture, texture});
    const unsigned char rgb[3] = {colours[i][0], colours[i][1], colours[i][2]};
    textures.push_back({texture, SolidImage(rgb)});
  }
  std::vector<SFramePart> frames;
  for (const SKitPart& part : parts) {
    std::optional<SMesh> mesh;
    if (part.shape != SKitPart::kNone) {
      mesh = part.shape == SKitPart::kGlobe ? GlobeMesh(part.half.x)
                                            : CentredBox(part.half.x, part.half.y, part.half.z);
      for (RpTriangle& triangle : mesh->triangles) {
        triangle.matIndex = uint16_t(part.colour);
      }
    }
    SFramePart frame{part.name, part.parent, part.typeName, part.at, mesh};
    for (const auto& [attribute, value] : part.ints) {
      frame.ints.emplace_back(attribute, int32_t(value));
    }
    frame.floats = part.floats;
    frames.push_back(std::move(frame));
  }
  g_kitClips = &clips;
  g_kitTurns = &turns;
  bool ok = SaveModel(folder, name, PartsClump(name, frames, kLitModelFlags, materials), materials,
                      textures, clips.empty() || turns.empty() ? nullptr : &WriteKitAnimation);
  g_kitClips = nullptr;
  g_kitTurns = nullptr;
  if (!behaviours.empty()) {
    ok = WriteCompanionEntity(folder, name, behaviours) && ok;
  }
  return ok;
}

bool WriteKitMenu(const std::string& folder, const char* name,
                  const std::vector<SKitButton>& buttons, const std::vector<SKitText>& texts,
                  const std::vector<PDNode*>& items, PMenuCharacter* shows) {
  std::vector<SMissionButton> menuButtons;
  for (const SKitButton& button : buttons) {
    menuButtons.push_back({button.name, button.textKey, button.event, button.row, button.at});
  }
  std::vector<const char*> rows;
  for (const SKitButton& button : buttons) {
    if (button.row[0] != '\0' && std::find_if(rows.begin(), rows.end(), [&button](const char* row) {
                                   return std::strcmp(row, button.row) == 0;
                                 }) == rows.end()) {
      rows.push_back(button.row);
    }
  }
  std::vector<SScreenPart> parts;
  for (const SKitText& text : texts) {
    parts.push_back({text.plain ? SScreenPart::kPlain : SScreenPart::kText, text.name, text.at,
                     text.scale, text.parent, text.type});
  }
  return SaveMissionMenu(folder, name, menuButtons, rows, parts, items, shows);
}

PMenuItemGridScroller* KitList(int slots) {
  auto* browser = PMenuItemGridScroller::CreateNamed("browser");
  browser->SetSizeX(1);
  browser->SetSizeY(slots);
  browser->SetStyleName(kMenuStyle);
  browser->SetButtonStyleUp(kMenuStyle);
  browser->SetButtonStyleDown(kMenuStyle);
  return browser;
}

std::vector<SKitText> KitListFrames(float x, float top, int slots) {
  // The frames' names live as long as the program: they are kept once per slot.
  static std::vector<std::string> names;
  while (int(names.size()) < slots) {
    names.push_back("browser" + std::to_string(names.size()));
  }
  std::vector<SKitText> frames = {{"browserUp", PVec3{x, top, 0.0f}, 0.0f}};
  for (int i = 0; i < slots; ++i) {
    frames.push_back(
        {names[std::size_t(i)].c_str(), PVec3{x, top - 0.45f * float(i + 1), 0.0f}, 0.0f});
  }
  frames.push_back({"browserDown", PVec3{x, top - 0.45f * float(slots) - 0.4f, 0.0f}, 0.0f});
  return frames;
}

bool WriteKitLayer(const std::string& folder, PLayer* layer) {
  return WriteLayerFiles(folder, layer, nullptr);
}

bool WriteKitBackdrop(const std::string& folder, const KitColour& backdrop, const PVec3& eye,
                      const PVec3& target) {
  bool ok = true;
  DictionaryBuilder textures;
  AddMenuTextures(textures);
  const unsigned char rgb[3] = {backdrop[0], backdrop[1], backdrop[2]};
  textures.Add(kTextureMenuBackdrop, SolidImage(rgb));
  ok = textures.Save(folder + kSceneName + "_textures.dic") && ok;
  RpWorld* world = MenuBackdropWorld();
  ok = SaveRecord(folder + kSceneName + ".bwi", *world) && ok;
  ok = SaveRecord(folder + kSceneName + ".bsx", *world) && ok;
  RpWorld::Release(world);
  return WriteSceneFile(folder + kSceneName + ".pra", false, &eye, &target) && ok;
}

bool WriteKitDialogs(const std::string& folder, PLayer* layer) {
  const struct {
    const char* name;
    float z;
  } refs[] = {{kDialogCharacter, kDialogDepth},
              {kWarningCharacter, kWarningDepth},
              {kCursorCharacter, 1.0f}};
  for (const auto& ref : refs) {
    AddCharRef(layer, ref.name, ref.name, PVec3{0.0f, 0.0f, ref.z});
  }
  bool ok = WriteButtonStyle(folder, kMenuStyle, 1.0f);
  return WriteDialogAndCursorCharacters(folder) && ok;
}

bool WriteKitPopup(const std::string& folder, const char* name, float halfWidth, float halfHeight,
                   PBehaviour* behaviour) {
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(name, &root);
  RwFrame* background = NamedFrame(root, "bg", PVec3{0.0f, 0.0f, 0.0f});
  RwFrame* panel = NamedFrame(background, "bgPanel", PVec3{0.0f, 0.0f, -0.05f});
  SMesh quad;
  quad.Quad({-halfWidth, -halfHeight, 0}, {halfWidth, -halfHeight, 0}, {-halfWidth, halfHeight, 0},
            {halfWidth, halfHeight, 0}, {0, 0, 1}, 1, 1, 0);
  AddAtomic(panel, "bgPanelShape", "Mesh", quad, kTextureMenuDialog);
  RwFrame* text = NamedFrame(background, "txtInfo", PVec3{-halfWidth + 0.1f, 0.0f, 0.0f});
  AddAtomic(text, "txtInfoShape", "3DText", SquareQuad(kDialogTextHalfHeight), kTextureMenuEnabled,
            kPanelTextMaterial);
  return SaveNamedCharacter(folder, name, clump, {behaviour},
                            {TextColourMaterial(kPanelTextMaterial, kPanelTextColour)});
}

bool WriteKitAttrRowStyles(const std::string& folder, const char* row, const char* plus,
                           const char* minus) {
  // The step buttons: a plus or a minus in each look, a square to pick.
  bool ok = true;
  for (const auto& [name, isPlus] : {std::pair{plus, true}, std::pair{minus, false}}) {
    RwFrame* root = nullptr;
    RpClump* clump = NamedClump(name, &root);
    RwFrame* states = NamedFrame(root, "stateSwitch", PVec3{0, 0, 0}, "ObjSwitch");
    const struct {
      const char* look;
      const char* texture;
      float scale;
    } looks[] = {{"enabled", kTextureMenuEnabled, 1.0f},
                 {"highlighted", kTextureMenuHighlighted, 1.15f},
                 {"pressed", kTextureMenuPressed, 0.9f}};
    for (const auto& look : looks) {
      RwFrame* frame = NamedFrame(states, look.look, PVec3{0, 0, 0});
      const float s = kAttrStepHalfSize * look.scale;
      SMesh glyph = RectQuad(s, s * 0.25f);
      if (isPlus) {
        glyph.Quad({-s * 0.25f, -s, 0.01f}, {s * 0.25f, -s, 0.01f}, {-s * 0.25f, s, 0.01f},
                   {s * 0.25f, s, 0.01f}, {0, 0, 1}, 1, 1, 0);
      }
      AddAtomic(frame, (std::string(look.look) + "Shape").c_str(), "Mesh", glyph, look.texture);
    }
    RwFrame* pick = NamedFrame(root, "collisionMesh", PVec3{0, 0, 0});
    AddAtomic(pick, "collisionMeshShape", "CollisionMesh", SquareQuad(kAttrStepHalfSize),
              kTextureMenuEnabled);
    ok =
        SaveNamedCharacter(folder, name, clump, {PMenuItemStyle::CreateNamed("buttonStyle")}) && ok;
    RpAtomic::EmptyInstanceTable();
  }
  // The row: a bar with its caption, the minus at its left end and the plus at its right.
  RwFrame* root = nullptr;
  RpClump* clump = NamedClump(row, &root);
  RwFrame* states = NamedFrame(root, "stateSwitch", PVec3{0, 0, 0}, "ObjSwitch");
  const struct {
    const char* look;
    const char* texture;
  } looks[] = {{"enabled", kTextureMenuEnabled},
               {"highlighted", kTextureMenuHighlighted},
               {"pressed", kTextureMenuPressed}};
  for (const auto& look : looks) {
    RwFrame* frame = NamedFrame(states, look.look, PVec3{0, 0, 0});
    AddAtomic(frame, (std::string(look.look) + "Shape").c_str(), "Mesh", ButtonQuad(1.4f),
              look.texture);
  }
  RwFrame* pick = NamedFrame(root, "collisionMesh", PVec3{0, 0, 0});
  AddAtomic(pick, "collisionMeshShape", "CollisionMesh", ButtonQuad(1.4f), kTextureMenuEnabled);
  RwFrame* caption = NamedFrame(root, "caption", PVec3{kCaptionX, 0.0f, 0.05f});
  AddAtomic(caption, "captionText", "3DText", SquareQuad(kCaptionHalfHeight), kTextureMenuEnabled,
            kCaptionMaterial);
  const float end = kButtonHalfWidth * 1.4f + kAttrStepHalfSize * 1.5f;
  NamedFrame(root, "btnAttributeMinus", PVec3{-end, 0.0f, 0.05f});
  NamedFrame(root, "btnAttributePlus", PVec3{end, 0.0f, 0.05f});
  auto* style = PMenuItemAttrEditorStyle::CreateNamed("attrRowStyle");
  style->SetButtonStyleUp(plus);
  style->SetButtonStyleDown(minus);
  ok = SaveNamedCharacter(folder, row, clump, {style},
                          {TextColourMaterial(kCaptionMaterial, kCaptionColour)}) &&
       ok;
  RpAtomic::EmptyInstanceTable();
  return ok;
}

namespace {

// --- The mission's radio pair and its green island ---

// The radio pair south of the park: breaking the sender (frequency 0) sets off, within 5 m of
// the receiver, an explosive barrel and a parked car.
constexpr const char* kRadioSenderModel = "radioSender";
constexpr const char* kRadioReceiverModel = "radioReceiver";
constexpr float kRadioReach = 5.0f;
// The island: a patch west of the city that turns green once its shed is down. Its outline is
// the island character's own box, its clones of "tree" grow, its lawn fades in and its lot
// fades out.
constexpr const char* kIslandModel = "greenIslandOutline";
constexpr const char* kIslandLawnModel = "greenIslandLawn";
constexpr const char* kIslandLotModel = "greenIslandLot";
constexpr const char* kTreeModel = "tree";
constexpr float kIslandHalf = 3.0f;
constexpr int kIslandTrees = 3;
const SDestructible& IslandShed() {
  static const SDestructible kShed{"greenIslandShed", 1,    1.5f, {170, 160, 150},
                                   {"basement1xA"},   0.0f, 0.0f, 2000};
  return kShed;
}

PVec3 RadioSenderPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x - 3.0f, 0.5f, park.z - 13.0f};
}
PVec3 RadioReceiverPosition() {
  const PVec3 park = GetSignPosition();
  return PVec3{park.x + 4.0f, 0.5f, park.z - 13.0f};
}
// Beyond the walkable area's low x edge, so that its shed is no mission target.
PVec3 IslandCentre() {
  const PVec3 park = GetSignPosition();
  return PVec3{-6.0f, 0.0f, park.z + 2.0f};
}

// A radio: its debris switch "radioSwitch" whose entry "intact" holds the body and "debris"
// its two halves; the behaviour goes in its companion.
bool WriteRadioModel(const std::string& folder, const char* model, const unsigned char (&rgb)[3],
                     PBehaviour* behaviour) {
  const std::string skin = std::string(model) + "_skin";
  const std::vector<SModelMaterial> materials = {{skin, skin}, {skin, skin}};
  const std::vector<std::pair<const char*, int32_t>> box = {{"PxShape", 3}, {"Static", 0}};
  std::vector<SFramePart> parts;
  parts.push_back({"radioSwitch", -1, "PDebrisSwitch", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back({"intact", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  parts.push_back(
      {"radioBody", 1, "PPxActor", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.3f, 0.5f, 0.3f), box});
  parts.push_back({"debris", 0, "", PVec3{0.0f, 0.0f, 0.0f}, std::nullopt});
  for (int piece = 0; piece < 2; ++piece) {
    parts.push_back({piece == 0 ? "radioHalf0" : "radioHalf1", 3, "PPxActor",
                     PVec3{piece == 0 ? -0.15f : 0.15f, 0.0f, 0.0f}, CentredBox(0.14f, 0.5f, 0.3f),
                     box});
  }
  const bool ok = SaveModel(folder, model, PartsClump(model, parts, kLitModelFlags, materials),
                            materials, {{skin, MakeFacade(rgb)}});
  return WriteCompanionEntity(folder, model, behaviour) && ok;
}

// A flat patch of the island: a static slab whose mesh is drawn in the material.
bool WriteIslandPatch(const std::string& folder, const char* model, const char* material,
                      const unsigned char (&rgb)[3], float half) {
  const std::string texture = std::string(model) + "_skin";
  const std::vector<SModelMaterial> materials = {{material, texture}, {material, texture}};
  const std::vector<SFramePart> parts = {{"patchBody",
                                          -1,
                                          "PPxActor",
                                          PVec3{0.0f, 0.05f, 0.0f},
                                          CentredBox(half, 0.05f, half),
                                          {{"PxShape", 3}, {"Static", 1}}}};
  return SaveModel(folder, model, PartsClump(model, parts, kLitModelFlags, materials), materials,
                   {{texture, SolidImage(rgb)}});
}

// The tree: its trunk "intactActor" (kinematic while it grows) glued to the ground at its foot
// by "glueBox", its crown "intactGeoLOD" drawn in "greenMatTree_fadeIn"; the numbered clones
// take a glue of their own strength by the number ending their char ref's name.
bool WriteTreeModel(const std::string& folder) {
  const std::string texture = std::string(kTreeModel) + "_leaves";
  const std::vector<SModelMaterial> materials = {{"greenMatTree_fadeIn", texture},
                                                 {"greenMatTree_fadeIn", texture}};
  std::vector<SFramePart> parts;
  parts.push_back({"intactActor",
                   -1,
                   "PPxActor",
                   PVec3{0.0f, 2.0f, 0.0f},
                   CentredBox(0.25f, 2.0f, 0.25f),
                   {{"PxShape", 3}, {"Static", 0}},
                   {{"MassTotal", 50.0f}}});
  parts.push_back({"intactGeoLOD", 0, "", PVec3{0.0f, 1.5f, 0.0f}, CentredBox(1.2f, 1.0f, 1.2f)});
  parts.push_back({"glueBox", -1, "", PVec3{0.0f, 0.0f, 0.0f}, CentredBox(0.3f, 0.1f, 0.3f)});
  const unsigned char leaves[3] = {60, 140, 50};
  bool ok = SaveModel(folder, kTreeModel, PartsClump(kTreeModel, parts, kLitModelFlags, materials),
                      materials, {{texture, SolidImage(leaves)}});
  auto* glue = PPxFixedJoint::CreateNamed("glueBox");
  glue->SetBreakableMaxForce(4000.0f);
  glue->SetBreakableMaxTorque(4000.0f);
  auto* toughness = PAttributeSetterFloatByCharRefIndex::CreateNamed("treeToughness");
  toughness->SetAttribute("TargetName", "glueBox");
  toughness->SetAttribute("TargetAttributeName", "BreakableMaxForce");
  toughness->SetStartValue(2000.0f);
  toughness->SetEndValue(8000.0f);
  toughness->SetCharRefIndexStart(1);
  toughness->SetCharRefIndexEnd(1 + kIslandTrees);
  return WriteCompanionEntity(folder, kTreeModel, {glue, toughness}) && ok;
}

bool WriteRadioAndIslandModels(const std::string& folder) {
  const unsigned char blue[3] = {40, 60, 200};
  const unsigned char grey[3] = {110, 110, 120};
  auto* sender = PRadioSender::CreateNamed("radioSender");
  sender->SetFrequency(0);
  bool ok = WriteRadioModel(folder, kRadioSenderModel, blue, sender);
  auto* receiver = PRadioReceiver::CreateNamed("radioReceiver");
  receiver->SetFrequency(0);
  receiver->SetTriggerRadius(kRadioReach);
  ok = WriteRadioModel(folder, kRadioReceiverModel, grey, receiver) && ok;
  // The outline: a box over the patch, hidden by its island.
  const std::string outline = std::string(kIslandModel) + "_skin";
  const unsigned char white[3] = {230, 230, 230};
  ok = WriteModel(folder, kIslandModel, CentredBox(kIslandHalf, 2.0f, kIslandHalf), kLitModelFlags,
                  {{outline, outline}, {outline, outline}}, {{outline, SolidImage(white)}}) &&
       ok;
  ok = WriteCompanionEntity(folder, kIslandModel, PGreenIsland::CreateNamed("greenIsland")) && ok;
  const unsigned char lawn[3] = {80, 160, 60};
  const unsigned char lot[3] = {90, 90, 95};
  ok =
      WriteIslandPatch(folder, kIslandLawnModel, "greenMatLawn_fadeIn", lawn, kIslandHalf - 0.5f) &&
      ok;
  ok =
      WriteIslandPatch(folder, kIslandLotModel, "islandLot_fadeOut", lot, kIslandHalf - 0.5f) && ok;
  ok = WriteTreeModel(folder) && ok;
  return WriteDestructible(folder, IslandShed()) && ok;
}

void WriteRadioAndIslandRefs(PTokenWriter& w) {
  const auto charRef = [&w](const std::string& name, const char* model, const PVec3& at) {
    w.Begin("CharacterRef", name.c_str());
    w.Field("translation").Vec3(at);
    w.Field("characterFileName").String(model);
    w.End();
  };
  charRef("radioSenderRef", kRadioSenderModel, RadioSenderPosition());
  const PVec3 receiver = RadioReceiverPosition();
  charRef("radioReceiverRef", kRadioReceiverModel, receiver);
  charRef("radioBarrelRef", kItemTemplates[0].model, PVec3{receiver.x + 2.0f, 0.5f, receiver.z});
  charRef("radioCarRef", kCarModel, PVec3{receiver.x, 0.6f, receiver.z - 3.0f});
  const PVec3 c = IslandCentre();
  charRef("greenIslandRef", kIslandModel, PVec3{c.x, 2.0f, c.z});
  charRef("greenIslandLawnRef", kIslandLawnModel, PVec3{c.x, 0.0f, c.z});
  charRef("islandLotRef", kIslandLotModel, PVec3{c.x, 0.01f, c.z});
  for (int i = 1; i <= kIslandTrees; ++i) {
    charRef("greenTree" + std::to_string(i), kTreeModel,
            PVec3{c.x - 2.0f + 2.0f * float(i - 1), 0.0f, c.z - 2.0f});
  }
  charRef("islandShedRef", IslandShed().model, PVec3{c.x + 1.0f, 0.0f, c.z + 1.2f});
}

}  // namespace

}  // namespace citygen
