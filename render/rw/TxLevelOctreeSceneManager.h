#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PVector.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwObject.h"

class RpWorldSector;
class RwCamera;
class TxLevelOctreeSceneManager;
class TxOctreeNode;

// The sphere (centre, radius) against the camera's six frustum planes: 0 as soon as it lies
// wholly outside one plane, 1 when it crosses at least one, 2 when it lies inside all of them.
int FrustumTestSphere(const RwCamera* camera, const PVec4& sphere);

// One sector in a world octree: the node that holds it (none while not inserted), its manager
// and the sector, whose box is the item's box.
class TxOctreeItem {
 public:
  explicit TxOctreeItem(TxLevelOctreeSceneManager* manager) : m_manager(manager) {}

  void SetObject(RpWorldSector* object) { m_object = object; }
  RpWorldSector* GetObject() const { return m_object; }
  // The sector's box (upper corner, lower corner); the zero box without a sector.
  const RwBBox& GetBox() const;
  TxOctreeNode* GetNode() const { return m_node; }
  TxLevelOctreeSceneManager* GetManager() const { return m_manager; }
  // Through the manager.
  void Update();
  void Remove();
  // Whether the centre of the item's box lies in box (inclusive on all faces).
  bool CentreInside(const RwBBox& box) const;

 private:
  friend class TxLevelOctreeSceneManager;
  friend class TxOctreeNode;

  // The sphere (centre, radius) against the camera's six frustum planes: 0 as soon as it lies
  // wholly outside one plane, 1 when it crosses at least one, 2 when it lies inside all of them.
  int FrustumTestSphere(const RwCamera* camera, const PVec4& sphere);

  TxOctreeNode* m_node = nullptr;
  TxLevelOctreeSceneManager* m_manager;
  RpWorldSector* m_object = nullptr;
};

// A node of the loose octree. Child i holds the octant 4x + 2y + z, each bit 1 when that
// octant lies above the node's centre on its axis.
class TxOctreeNode {
 public:
  // The node over box (upper corner, lower corner) with its half extent and loose box.
  TxOctreeNode(const RwBBox& box, TxOctreeNode* parent, int index = 0);
  ~TxOctreeNode();

  TxOctreeNode(const TxOctreeNode&) = delete;
  TxOctreeNode& operator=(const TxOctreeNode&) = delete;

  // Appends the item and counts it here and in every ancestor.
  void Add(TxOctreeItem* item);
  // Takes the item's sphere and sector again (after its sector or box changed).
  void Refresh(const TxOctreeItem* item);
  // Takes out the first entry equal to item and uncounts it; nothing happens (and false) when
  // the node does not hold it.
  bool Remove(TxOctreeItem* item);
  // The child index of a point: per axis 1 when the point lies strictly above the centre.
  int ChildIndexOf(const PVec3& point) const;
  // The octant box of child index.
  RwBBox OctantBox(int index) const;

  TxOctreeNode* GetChild(int index) const { return m_children[index]; }
  // The loose box of child index, kept here so a walk tests a child without reading it.
  const RwBBox& GetChildLooseBox(int index) const { return m_childLooseBoxes[index]; }
  TxOctreeNode* GetParent() const { return m_parent; }
  // Bit i set when child i holds items (here or below).
  std::uint8_t GetOccupied() const { return m_occupied; }
  // The box around the boxes of the items with a sector here and below, as of their last
  // update: lower corner +infinity and upper -infinity when there are none, the box around
  // everything when one of them has a coordinate that is not a number.
  const RwBBox& GetItemsBox() const { return m_itemsBox; }
  const PBaseArray<TxOctreeItem, 1>& GetItems() const { return m_items; }
  // The box of item i as of its last update.
  const RwBBox& ItemBox(int i) const { return m_boxes[std::size_t(i)]; }
  const RwBBox& GetBox() const { return m_box; }
  const RwBBox& GetLooseBox() const { return m_looseBox; }
  // The loose box's bounding sphere (centre, radius half its diagonal).
  const PVec4& GetLooseSphere() const { return m_looseSphere; }
  const PVec3& GetHalfExtent() const { return m_halfExtent; }
  PVec3 GetCentre() const;
  // Items here and in every node below.
  int GetCount() const { return m_count; }

 private:
  friend class TxLevelOctreeSceneManager;

  // Counts by delta here and in every ancestor, marking or clearing the node in its parent's
  // occupied bits as it gains its first item or loses its last.
  void CountItems(int delta);
  // The items' boxes of this node and its ancestors again after one of its entries changed:
  // added is the box of an entry with a sector that came in, removed that of one that went.
  // Only growth is united upward unless the removed box reached a face of the node's items'
  // box; then the boxes are made again from the entries and children, up to the first
  // ancestor whose box stays.
  void Refit(const RwBBox* added, const RwBBox* removed);

  // What the cull reads of a node first, side by side.
  TxOctreeNode* m_children[8] = {};
  // Beside each item, as of the item's last update, so the walks read no item: its box's
  // bounding sphere and its sector (all the cull reads), and apart from them its box (the
  // queries).
  struct SSphere {
    PVec4 sphere;
    RpWorldSector* sector;
  };
  std::vector<SSphere> m_spheres;
  PVec4 m_looseSphere;
  std::uint8_t m_occupied = 0;
  std::vector<RwBBox> m_boxes;
  RwBBox m_childLooseBoxes[8] = {};
  PBaseArray<TxOctreeItem, 1> m_items;
  RwBBox m_box;
  PVec3 m_halfExtent;
  int m_count = 0;
  TxOctreeNode* m_parent;
  // The child index under the parent (0 for the root).
  std::uint8_t m_index = 0;
  RwBBox m_itemsBox;
  RwBBox m_looseBox;
};

// The loose octree of a world's sectors: culling against a camera, and the sectors near a box
// or a sphere for the collision queries. Query results and the visible list are reused arrays.
class TxLevelOctreeSceneManager : public RwObject {
 public:
  using RwObject::Release;
  using ItemList = PBaseArray<TxOctreeItem, 1>;
  static constexpr int kDefaultDepthLimit = 5;
  // The deepest tree DepthLimitFor chooses, and the items it plans for a node at that depth.
  static constexpr int kMaxDepthLimit = 12;
  static constexpr int kItemsPerNode = 8;
  // Children in the order every walk visits them.
  static constexpr int kVisitOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  // Bounds -500 to 500 on every axis, depth limit 5.
  TxLevelOctreeSceneManager();
  TxLevelOctreeSceneManager(const RwBBox& box, int depthLimit);
  // Deletes the nodes depth-first and detaches the items they held (the items stay).
  ~TxLevelOctreeSceneManager() override;

  // A new manager with one reference; null without memory.
  static TxLevelOctreeSceneManager* Create();
  static int Release(TxLevelOctreeSceneManager* manager);

  // A new item bound to this manager, in no node.
  virtual TxOctreeItem* CreateItem();
  // Removes the item from its node and deletes it.
  virtual void DestroyItem(TxOctreeItem* item);

  // A new root: the cube centred on the origin of half size max(|smallest lower coordinate|,
  // upper x, upper y, upper z). The items held before are inserted again from the new root.
  void SetBounds(const RwBBox& box, int depthLimit);
  // Inserts an item in no node, or moves one whose centre left its node's box; either way the
  // cull takes the item's sector and box as they are now.
  void UpdateItem(TxOctreeItem* item);
  // Takes the item out of its node when it is in one.
  void RemoveItem(TxOctreeItem* item);

  // The queries test items by their boxes as of their last update.
  // Appends every item except excluded whose box meets box (inclusive) to result.
  void QueryBox(const RwBBox& box, ItemList& result, const TxOctreeItem* excluded) const;
  // Appends every item except excluded whose box meets the sphere (centre, radius) to result.
  void QuerySphere(const PVec4& sphere, ItemList& result, const TxOctreeItem* excluded) const;
  // Appends, in QueryBox's order, the sector of every item that QueryBox gives for the
  // segment's box and whose box grown by margin on every side the segment meets (items without
  // a sector give none). Nodes whose items' boxes the segment all misses are not walked either.
  void QuerySegment(const PVec3& start, const PVec3& end, float margin,
                    PBaseArray<RpWorldSector, 1>& result) const;
  // Empties the visible list and fills it with the sectors that may be seen by the camera
  // (none without a camera), walking the children in visit order. Items count with their
  // sector and box as of their last update. Every change keeps the tree ready to walk, so a
  // cull after k updates costs nothing for the items that stayed.
  void Cull(const RwCamera* camera);
  const PBaseArray<RpWorldSector, 1>& GetVisible() const { return m_visible; }

  // The depth limit for items in a world of box: deep enough that the items, spread over the
  // ground (the box's two longest sides, four nodes a level down for each above, as a city's
  // sectors lie), come about kItemsPerNode to a node at the limit; never below
  // kDefaultDepthLimit, past kMaxDepthLimit or so deep that the smallest node is under a unit
  // across. The root is a cube on the origin, so a world off the origin covers only part of it.
  static int DepthLimitFor(int items, const RwBBox& box);

  TxOctreeNode* GetRoot() const { return m_root; }
  int GetDepthLimit() const { return m_depthLimit; }

  // The sphere against the box: 0 disjoint, 1 both corners strictly inside the sphere (the box
  // wholly inside), else 2.
  static int SphereBoxTest(const PVec4& sphere, const RwBBox& box);
  // Whether the segment from start to end meets the box (faces included): the slab test.
  static bool SegmentMeetsBox(const PVec3& start, const PVec3& end, const RwBBox& box);

 private:
  friend class TxOctreeNode;

  void Insert(TxOctreeItem* item, TxOctreeNode* node, int depth);
  void DeleteNodes();

  PBaseArray<RpWorldSector, 1> m_visible;
  // The box and sphere queries' stack of nodes with their wholly-inside flags, reused.
  mutable std::vector<std::pair<TxOctreeNode*, uint32_t>> m_walk;
  // The segment query's and the cull's stack of nodes with their flags (the segment query:
  // wholly inside its box; the cull: the frustum planes their loose spheres lie inside), reused.
  mutable std::vector<std::pair<const TxOctreeNode*, uint32_t>> m_nodeWalk;
  TxOctreeNode* m_root = nullptr;
  int m_depthLimit = kDefaultDepthLimit;
};
