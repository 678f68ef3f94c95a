#pragma once
#include <cstdint>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PNode.h"
#include "render/rw/RpGeometry.h"

class IPxObject;
class PCharacter;
class PLevel;
class PMaterial;
class POCharRef;
class PShape;
class RpMaterial;

// Merges the static geometry of many characters of a level into one new character
// "combiner": the collected shapes' triangles are grouped by material (one merged mesh per
// texture name or equal material), baked into world space and built into one clump with one
// atomic per merged mesh, shown by the char ref "combinerRef" in the level's main group; the
// characters whose every shape was taken are deleted. A merged mesh never grows past
// kMaxVertices (16-bit indices): a shape that would overflow it starts the next mesh of the
// same material. One combiner lives for one run at level start-up. Main thread only.
class PMeshCombine : public PNode {
  PNODE_CLASS(PMeshCombine, PNode)

 public:
  static constexpr int kMaxVertices = 65535;

  // One merged mesh.
  struct MeshInfo {
    std::uint32_t flags = 0;
    std::vector<RpTriangle> triangles;
    std::vector<PVec3> positions;
    std::vector<PVec3> normals;
    std::vector<float> texCoords;          // the first set: u, v per vertex
    PMaterial* material = nullptr;         // clone of the source material
    RpMaterial* renderMaterial = nullptr;  // copy of its first render material
    PShape* sourceShape = nullptr;
    PString name;
    std::int32_t framePluginType = -1;
    PString frameTypeName;
    std::int32_t atomicPluginType = -1;
    PString atomicTypeName;
    IPxObject* physicsObject = nullptr;
    // The mesh that took over when this one was full.
    MeshInfo* next = nullptr;

    int GetVertexCount() const { return int(positions.size()); }
  };

  PMeshCombine() = default;
  // Material clones the combined character does not hold are handed to it as children.
  ~PMeshCombine() override;

  // A new, empty combiner with the name.
  PNode* Clone(PNode* target) override;

  // Whether the shape may be merged.
  static int CanCombineShape(PShape* shape);
  // Collects the character's mergeable shapes (hiding their visual objects); the character
  // is marked for deletion when every shape was taken.
  void AddCharacter(PCharacter* character);
  // Builds the combined character and deletes the consumed characters; with the settings'
  // load-char-dictionary flag the stored combination is used instead.
  void Combine();
  MeshInfo* FindOrCreateMeshInfo(PShape* shape, PMaterial* material, int share);
  void AddPhysicsObjectMesh(IPxObject* object);
  void AddShapeMeshes(PShape* shape);
  void AppendShapeToMeshInfo(MeshInfo* info, PShape* shape, PMaterial* material);
  // 1 when the character dictionary holds "combiner" and its char ref was made.
  int LoadCombined();
  void DeleteConsumedCharacters();

  PBaseArray<PShape>& GetShapes() { return m_shapes; }
  const std::vector<MeshInfo*>& GetMeshInfos() const { return m_meshInfos; }
  PCharacter* GetCombinedCharacter() const { return m_combined; }
  PBaseArray<POCharRef>& GetCharRefs() { return m_charRefs; }

 private:
  // A new mesh info for the shape (and its material) named "%d_%s" by the counter.
  MeshInfo* NewMeshInfo(PShape* shape, PMaterial* material);
  // The level the combined character goes to: the first char ref's, else the current one.
  PLevel* TargetLevel();

  PBaseArray<PShape> m_shapes;
  std::vector<MeshInfo*> m_meshInfos;
  PCharacter* m_combined = nullptr;
  PBaseArray<POCharRef> m_charRefs;
  std::int32_t m_nameCounter = 0;
};

PMeshCombine* CreatePMeshCombine(const char* name);

// Merges every character of the level whose char info asks for combined geometry, as the
// level flow does once at start-up; the number of characters handed to the combiner.
int CombineLevelGeometry(PLevel* level);
