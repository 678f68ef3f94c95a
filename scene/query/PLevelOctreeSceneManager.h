#pragma once
#include "scene/query/IOctreeCharRefs.h"
#include "core/PBaseArray.h"
#include "core/PInstalled.h"
#include "core/PVector.h"
#include "scene/nodes/PBoundingBox.h"

class PCamera;
class PLevelOctreeSceneManager;
class PObject;
class POctreeNode;
class RwCamera;

// One char ref's place in the level octree. Its box is read fresh from the object's world box
// on every use.
class PSceneManagerEntry {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* block);

  explicit PSceneManagerEntry(PLevelOctreeSceneManager* manager) : m_manager(manager) {}

  void SetObject(PObject* charRef) { m_object = charRef; }
  PObject* GetObject() const { return m_object; }
  // Out of the tree (the manager's RemoveEntry).
  void Remove();
  // Re-sorted (the manager's UpdateItem).
  void Update();
  // The object's world box; an empty box without an object.
  const PBoundingBox& GetBoundingBox() const;
  POctreeNode* GetNode() const { return m_node; }
  void SetNode(POctreeNode* node) { m_node = node; }
  // Where the entry stands in its node's array (the node keeps it).
  int GetSlot() const { return m_slot; }
  void SetSlot(int slot) { m_slot = slot; }
  PLevelOctreeSceneManager* GetManager() const { return m_manager; }
  // The centre of the object's world box lies inside the box, bounds included.
  bool IsCentreInside(const PBoundingBox& box) const;

 private:
  POctreeNode* m_node = nullptr;
  int m_slot = -1;  // in the node's array
  PLevelOctreeSceneManager* m_manager;
  PObject* m_object = nullptr;
};

// A cell of the level octree: its own entries, eight children made on demand (index
// 4x + 2y + z, a bit 1 for the upper half of that axis), and the count of entries in its
// subtree kept up the parent chain.
class POctreeNode {
 public:
  static void* operator new(std::size_t size);
  static void operator delete(void* block);

  explicit POctreeNode(POctreeNode* parent);
  // The whole subtree goes; entries still held are detached (node cleared).
  ~POctreeNode();
  POctreeNode(const POctreeNode&) = delete;
  POctreeNode& operator=(const POctreeNode&) = delete;

  void SetBox(const PVec3& min, const PVec3& max);
  void AddEntry(PSceneManagerEntry* entry);
  // The counts go down only when the entry was held here. The entry's slot is emptied in
  // constant time; the array closes its gaps, keeping the order, before it is next read.
  void RemoveEntry(PSceneManagerEntry* entry);
  // The box's extent is at most half the cell's on every axis.
  bool FitsInChild(const PBoundingBox& box) const;
  // Per axis (x = bit 2, y = bit 1, z = bit 0): 1 when the cell's centre is below the box's.
  int GetOctant(const PBoundingBox& box) const;
  const PBoundingBox& GetLooseBox() const { return m_loose; }
  const PBoundingBox& GetCell() const { return m_cell; }
  const PVec3& GetHalfExtent() const { return m_half; }
  int GetSubtreeCount() const { return m_subtreeCount; }
  POctreeNode* GetParent() const { return m_parent; }
  POctreeNode* GetChild(int i) const { return m_children[i]; }
  POctreeNode*& ChildSlot(int i) { return m_children[i]; }
  const PBaseArray<PSceneManagerEntry, 8>& GetEntries() const {
    if (m_gaps != 0) {
      CloseGaps();
    }
    return m_entries;
  }

 private:
  // Moves the held entries down over the emptied slots, in their order.
  void CloseGaps() const;

  POctreeNode* m_children[8] = {};
  mutable PBaseArray<PSceneManagerEntry, 8> m_entries;  // null slots are gaps
  mutable int m_gaps = 0;
  PBoundingBox m_cell;
  PVec3 m_half{};
  int m_subtreeCount = 0;
  POctreeNode* m_parent;
  PBoundingBox m_loose;
};

// The loose octree over a level's char refs: camera culling (cull states and in-view flags),
// box and sphere queries, and a debug drawing of the occupied cells.
class PLevelOctreeSceneManager {
 public:
  // Children in visiting order, for the cull and the queries.
  static constexpr int kChildOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  static constexpr int kCullCapacity = 2048;
  static constexpr unsigned kShadowReuseFlag = 0x40000000u;

  // Over (-500, -500, -500)-(500, 500, 500), maximum depth 10.
  PLevelOctreeSceneManager();
  PLevelOctreeSceneManager(const PBoundingBox& box, int maxDepth);
  virtual ~PLevelOctreeSceneManager();
  PLevelOctreeSceneManager(const PLevelOctreeSceneManager&) = delete;
  PLevelOctreeSceneManager& operator=(const PLevelOctreeSceneManager&) = delete;

  // A new tree over the cube of half size h (the largest of |lowest min| and the max
  // coordinates) centred on (0, -6, 0). Entries of the old tree are taken out first and put
  // into the new one, so none keeps a freed node.
  void Build(const PBoundingBox& box, int maxDepth);
  virtual PSceneManagerEntry* CreateEntry();
  virtual void DeleteEntry(PSceneManagerEntry* entry);
  void RemoveEntry(PSceneManagerEntry* entry);
  void UpdateItem(PSceneManagerEntry* entry);
  void InsertAt(PSceneManagerEntry* entry, POctreeNode* node, int depth);

  // Fills the list with the visible char refs of the camera; force-all-visible takes every
  // cell as inside.
  void Cull(PCamera* camera, const RwCamera* rwCamera, PBaseArray<PObject>& list,
            int forceAllVisible);
  void QueryBox(const PBoundingBox& box, PBaseArray<PSceneManagerEntry>& out,
                const PSceneManagerEntry* excluded);
  // The caller gives room for every entry; count is where the next is written.
  void QueryBoxInto(const PBoundingBox& box, PSceneManagerEntry** out, int& count,
                    const PSceneManagerEntry* excluded);
  // sphere: radius, centre x, y, z.
  void QuerySphere(const float sphere[4], PBaseArray<PSceneManagerEntry>& out,
                   const PSceneManagerEntry* excluded);
  void QuerySphereInto(const float sphere[4], PSceneManagerEntry** out, int& count,
                       const PSceneManagerEntry* excluded);
  void DebugDraw();

  // 0 disjoint, 1 b inside a, 2 partly.
  static int ClassifyBox(const PBoundingBox& a, const PBoundingBox& b);
  // 0 outside, 1 partly inside, 2 inside the camera's six planes.
  static int SphereInFrustum(const RwCamera* camera, const PVec3& centre, float radius);
  // 1 when both extreme corners lie strictly within the sphere, 2 when the sphere touches the
  // box, else 0. sphere: radius, centre x, y, z.
  static int SphereBoxTest(const float sphere[4], const PBoundingBox& box);

  POctreeNode* GetRoot() const { return m_root; }
  int GetMaxDepth() const { return m_maxDepth; }

 private:
  template <typename Sink>
  void QueryBoxNode(POctreeNode* node, const PBoundingBox& box, const PSceneManagerEntry* excluded,
                    bool inside, Sink& sink);
  template <typename Sink>
  void QuerySphereNode(POctreeNode* node, const float sphere[4], const PSceneManagerEntry* excluded,
                       bool inside, Sink& sink);
  void CullNode(POctreeNode* node, int parentInside);
  static void CollectEntries(POctreeNode* node, PBaseArray<PSceneManagerEntry>& out);
  void DebugDrawNode(POctreeNode* node);

  POctreeNode* m_root = nullptr;
  int m_maxDepth = 0;
  PBaseArray<PObject>* m_output = nullptr;
  const RwCamera* m_camera = nullptr;
  int m_currentCamera = 0;
  int m_forceAllVisible = 0;
};
