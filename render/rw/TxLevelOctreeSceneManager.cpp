#include "render/rw/TxLevelOctreeSceneManager.h"

#include <cmath>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/rw/RpWorldSector.h"
#include "render/rw/RwCamera.h"

namespace {

const RwBBox kZeroBox{};

PVec3 SizeOf(const RwBBox& box) {
  return PVec3{box.upper.x - box.lower.x, box.upper.y - box.lower.y, box.upper.z - box.lower.z};
}

}  // namespace

namespace {

using Planes = float[RwCamera::kPlaneCount][4];

inline int TestSphere(const Planes& planes, const PVec4& sphere) {
  int result = 2;
  for (const float* p : planes) {
    const float distance = p[0] * sphere.x + p[1] * sphere.y + p[2] * sphere.z + p[3];
    if (distance < -sphere.w) {
      return 0;
    }
    if (distance < sphere.w) {
      result = 1;
    }
  }
  return result;
}

void LoadPlanes(const RwCamera* camera, Planes& planes) {
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    const float* p = RwCamera::GetFrustumPlane(camera, i);
    for (int k = 0; k < 4; ++k) {
      planes[i][k] = p[k];
    }
  }
}

}  // namespace

int FrustumTestSphere(const RwCamera* camera, const PVec4& sphere) {
  Planes planes;
  LoadPlanes(camera, planes);
  return TestSphere(planes, sphere);
}

// Items

const RwBBox& TxOctreeItem::GetBox() const {
  return m_object != nullptr
             ? RpWorldSector::GetBoundingBox(static_cast<const RpWorldSector*>(m_object))
             : kZeroBox;
}

void TxOctreeItem::Update() { m_manager->UpdateItem(this); }

void TxOctreeItem::Remove() { m_manager->RemoveItem(this); }

bool TxOctreeItem::CentreInside(const RwBBox& box) const {
  PVec3 centre;
  RwBoxCentre(GetBox(), centre);
  return RwPointInBox(box, centre) != 0;
}

// Nodes

TxOctreeNode::TxOctreeNode(const RwBBox& box, TxOctreeNode* parent)
    : m_box(box), m_halfExtent{}, m_parent(parent), m_looseBox{} {
  const PVec3 size = SizeOf(box);
  m_halfExtent = PVec3{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
  m_looseBox.upper = PVec3{box.upper.x + m_halfExtent.x, box.upper.y + m_halfExtent.y,
                           box.upper.z + m_halfExtent.z};
  m_looseBox.lower = PVec3{box.lower.x - m_halfExtent.x, box.lower.y - m_halfExtent.y,
                           box.lower.z - m_halfExtent.z};
  RwBoxSphere(m_looseBox, m_looseSphere);
}

TxOctreeNode::~TxOctreeNode() {
  for (TxOctreeItem* item : m_items) {
    if (item->m_node == this) {
      item->m_node = nullptr;
    }
  }
}

PVec3 TxOctreeNode::GetCentre() const {
  PVec3 centre;
  return RwBoxCentre(m_box, centre);
}

namespace {
PVec4 ItemSphere(const TxOctreeItem* item) {
  PVec4 sphere;
  return RwBoxSphere(item->GetBox(), sphere);
}
}  // namespace

void TxOctreeNode::Add(TxOctreeItem* item) {
  const int before = m_items.GetCount();
  m_items.Add(item);
  if (m_items.GetCount() == before) {
    return;  // no memory: the item stays in no node
  }
  m_spheres.push_back(ItemSphere(item));
  m_sectors.push_back(item->GetObject());
  item->m_node = this;
  for (TxOctreeNode* n = this; n != nullptr; n = n->m_parent) {
    ++n->m_count;
  }
}

void TxOctreeNode::Refresh(const TxOctreeItem* item) {
  const int i = m_items.IndexOf(item);
  if (i >= 0) {
    m_spheres[std::size_t(i)] = ItemSphere(item);
    m_sectors[std::size_t(i)] = item->GetObject();
  }
}

bool TxOctreeNode::Remove(TxOctreeItem* item) {
  const int i = m_items.IndexOf(item);
  if (i < 0) {
    return false;
  }
  m_items.RemoveAt(i);
  m_spheres.erase(m_spheres.begin() + i);
  m_sectors.erase(m_sectors.begin() + i);
  if (item->m_node == this) {
    item->m_node = nullptr;
  }
  for (TxOctreeNode* n = this; n != nullptr; n = n->m_parent) {
    --n->m_count;
  }
  return true;
}

int TxOctreeNode::ChildIndexOf(const PVec3& point) const {
  const PVec3 centre = GetCentre();
  return (point.x > centre.x ? 4 : 0) | (point.y > centre.y ? 2 : 0) | (point.z > centre.z ? 1 : 0);
}

RwBBox TxOctreeNode::OctantBox(int index) const {
  const PVec3 centre = GetCentre();
  RwBBox box;
  box.upper.x = (index & 4) != 0 ? m_box.upper.x : centre.x;
  box.lower.x = (index & 4) != 0 ? centre.x : m_box.lower.x;
  box.upper.y = (index & 2) != 0 ? m_box.upper.y : centre.y;
  box.lower.y = (index & 2) != 0 ? centre.y : m_box.lower.y;
  box.upper.z = (index & 1) != 0 ? m_box.upper.z : centre.z;
  box.lower.z = (index & 1) != 0 ? centre.z : m_box.lower.z;
  return box;
}

// Manager

TxLevelOctreeSceneManager::TxLevelOctreeSceneManager()
    : TxLevelOctreeSceneManager(
          RwBBox{PVec3{500.0f, 500.0f, 500.0f}, PVec3{-500.0f, -500.0f, -500.0f}},
          kDefaultDepthLimit) {}

TxLevelOctreeSceneManager::TxLevelOctreeSceneManager(const RwBBox& box, int depthLimit) {
  SetBounds(box, depthLimit);
}

TxLevelOctreeSceneManager::~TxLevelOctreeSceneManager() { DeleteNodes(); }

TxLevelOctreeSceneManager* TxLevelOctreeSceneManager::Create() {
  auto* manager = new (std::nothrow) TxLevelOctreeSceneManager();
  if (manager != nullptr) {
    manager->AddRef();
  }
  return manager;
}

int TxLevelOctreeSceneManager::Release(TxLevelOctreeSceneManager* manager) {
  if (manager != nullptr) {
    manager->RwObject::Release();
  }
  return 1;
}

TxOctreeItem* TxLevelOctreeSceneManager::CreateItem() {
  return new (std::nothrow) TxOctreeItem(this);
}

void TxLevelOctreeSceneManager::DestroyItem(TxOctreeItem* item) {
  if (item == nullptr) {
    return;
  }
  RemoveItem(item);
  delete item;
}

void TxLevelOctreeSceneManager::DeleteNodes() {
  // Depth-first without recursion: a node is deleted once its children are.
  std::vector<TxOctreeNode*> stack;
  if (m_root != nullptr) {
    stack.push_back(m_root);
  }
  while (!stack.empty()) {
    TxOctreeNode* node = stack.back();
    bool pushed = false;
    for (TxOctreeNode*& child : node->m_children) {
      if (child != nullptr) {
        stack.push_back(child);
        child = nullptr;
        pushed = true;
      }
    }
    if (!pushed) {
      stack.pop_back();
      delete node;
    }
  }
  m_root = nullptr;
}

void TxLevelOctreeSceneManager::SetBounds(const RwBBox& box, int depthLimit) {
  // The items of the old tree, in walk order, go into the new one.
  std::vector<TxOctreeItem*> held;
  std::vector<TxOctreeNode*> stack;
  if (m_root != nullptr) {
    stack.push_back(m_root);
  }
  while (!stack.empty()) {
    TxOctreeNode* node = stack.back();
    stack.pop_back();
    for (TxOctreeItem* item : node->m_items) {
      held.push_back(item);
    }
    for (int i = 7; i >= 0; --i) {
      if (node->m_children[kVisitOrder[i]] != nullptr) {
        stack.push_back(node->m_children[kVisitOrder[i]]);
      }
    }
  }
  DeleteNodes();
  m_depthLimit = depthLimit;
  float lowest = box.lower.x;
  lowest = box.lower.y < lowest ? box.lower.y : lowest;
  lowest = box.lower.z < lowest ? box.lower.z : lowest;
  float h = std::fabs(lowest);
  h = box.upper.x > h ? box.upper.x : h;
  h = box.upper.y > h ? box.upper.y : h;
  h = box.upper.z > h ? box.upper.z : h;
  m_root = new (std::nothrow) TxOctreeNode(RwBBox{PVec3{h, h, h}, PVec3{-h, -h, -h}}, nullptr);
  for (TxOctreeItem* item : held) {
    item->m_node = nullptr;
    UpdateItem(item);
  }
}

int TxLevelOctreeSceneManager::DepthLimitFor(int items, const RwBBox& box) {
  int depth = kDefaultDepthLimit;
  double nodes = std::ldexp(1.0, 2 * depth);  // 4^depth
  while (depth < kMaxDepthLimit && nodes * kItemsPerNode < double(items)) {
    nodes *= 4.0;
    ++depth;
  }
  // The root's side, as SetBounds makes it, halves at every level.
  float h = std::fabs(std::fmin(box.lower.x, std::fmin(box.lower.y, box.lower.z)));
  h = std::fmax(h, std::fmax(box.upper.x, std::fmax(box.upper.y, box.upper.z)));
  while (depth > kDefaultDepthLimit && std::ldexp(2.0f * h, -depth) < 1.0f) {
    --depth;
  }
  return depth;
}

void TxLevelOctreeSceneManager::Insert(TxOctreeItem* item, TxOctreeNode* node, int depth) {
  for (;;) {
    const PVec3 size = SizeOf(item->GetBox());
    const PVec3& half = node->m_halfExtent;
    if (depth >= m_depthLimit || half.x < size.x || half.y < size.y || half.z < size.z) {
      node->Add(item);
      return;
    }
    PVec3 centre;
    RwBoxCentre(item->GetBox(), centre);
    const int index = node->ChildIndexOf(centre);
    if (node->m_children[index] == nullptr) {
      node->m_children[index] = new (std::nothrow) TxOctreeNode(node->OctantBox(index), node);
      if (node->m_children[index] == nullptr) {
        node->Add(item);
        return;
      }
    }
    node = node->m_children[index];
    ++depth;
  }
}

void TxLevelOctreeSceneManager::UpdateItem(TxOctreeItem* item) {
  if (item == nullptr || m_root == nullptr) {
    return;
  }
  if (item->m_node != nullptr) {
    if (item->CentreInside(item->m_node->m_box)) {
      item->m_node->Refresh(item);
      return;
    }
    item->m_node->Remove(item);
    if (!item->CentreInside(m_root->m_box)) {
      m_root->Add(item);
      return;
    }
  }
  Insert(item, m_root, 0);
}

void TxLevelOctreeSceneManager::RemoveItem(TxOctreeItem* item) {
  if (item != nullptr && item->m_node != nullptr) {
    item->m_node->Remove(item);
    item->m_node = nullptr;
  }
}

int TxLevelOctreeSceneManager::SphereBoxTest(const PVec4& sphere, const RwBBox& box) {
  const float c[3] = {sphere.x, sphere.y, sphere.z};
  const float lo[3] = {box.lower.x, box.lower.y, box.lower.z};
  const float hi[3] = {box.upper.x, box.upper.y, box.upper.z};
  float distance = 0.0f;
  float toLower = 0.0f;
  float toUpper = 0.0f;
  for (int a = 0; a < 3; ++a) {
    if (c[a] < lo[a]) {
      distance += (lo[a] - c[a]) * (lo[a] - c[a]);
    } else if (c[a] > hi[a]) {
      distance += (c[a] - hi[a]) * (c[a] - hi[a]);
    }
    toLower += (lo[a] - c[a]) * (lo[a] - c[a]);
    toUpper += (hi[a] - c[a]) * (hi[a] - c[a]);
  }
  const float r2 = sphere.w * sphere.w;
  if (distance > r2) {
    return 0;
  }
  return toLower < r2 && toUpper < r2 ? 1 : 2;
}

namespace {

// A walk from the root with a wholly-inside flag, on the manager's reused stack. nodeTest gives 0
// (skip the node and all below), 1 (wholly inside: every item below is taken) or 2 (partly:
// items are tested).
template <typename NodeTest, typename ItemVisit>
void WalkInside(std::vector<std::pair<TxOctreeNode*, uint32_t>>& stack, TxOctreeNode* root,
                const NodeTest& nodeTest, const ItemVisit& visit) {
  stack.clear();
  if (root != nullptr) {
    stack.emplace_back(root, 0u);
  }
  while (!stack.empty()) {
    auto [node, state] = stack.back();
    stack.pop_back();
    bool inside = state != 0;
    if (!inside) {
      const int test = nodeTest(node);
      if (test == 0) {
        continue;
      }
      inside = test == 1;
    }
    for (TxOctreeItem* item : node->GetItems()) {
      visit(item, inside);
    }
    for (int i = 7; i >= 0; --i) {
      TxOctreeNode* child = node->GetChild(TxLevelOctreeSceneManager::kVisitOrder[i]);
      if (child != nullptr) {
        stack.emplace_back(child, inside ? 1u : 0u);
      }
    }
  }
}

}  // namespace

void TxLevelOctreeSceneManager::QueryBox(const RwBBox& box, ItemList& result,
                                         const TxOctreeItem* excluded) const {
  WalkInside(
      m_walk, m_root,
      [&box](const TxOctreeNode* node) {
        if (RwBoxesDisjoint(node->GetLooseBox(), box) != 0) {
          return 0;
        }
        return RwBoxInsideBox(node->GetLooseBox(), box) != 0 ? 1 : 2;
      },
      [&](TxOctreeItem* item, bool inside) {
        if (item != excluded && (inside || RwBoxesDisjoint(item->GetBox(), box) == 0)) {
          result.Add(item);
        }
      });
}

void TxLevelOctreeSceneManager::QuerySphere(const PVec4& sphere, ItemList& result,
                                            const TxOctreeItem* excluded) const {
  WalkInside(
      m_walk, m_root,
      [&sphere](const TxOctreeNode* node) { return SphereBoxTest(sphere, node->GetLooseBox()); },
      [&](TxOctreeItem* item, bool inside) {
        if (item != excluded && (inside || SphereBoxTest(sphere, item->GetBox()) != 0)) {
          result.Add(item);
        }
      });
}

namespace {

constexpr uint32_t kAllPlanes = (1u << RwCamera::kPlaneCount) - 1;

// The sphere against the planes not in known (planes it is already known to lie inside): 0 when
// wholly outside one of them, else known with the planes it lies wholly inside added.
inline int TestMasked(const Planes& planes, const PVec4& sphere, uint32_t known, uint32_t& inside) {
  inside = known;
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    if ((known & (1u << i)) != 0) {
      continue;
    }
    const float* p = planes[i];
    const float distance = p[0] * sphere.x + p[1] * sphere.y + p[2] * sphere.z + p[3];
    if (distance < -sphere.w) {
      return 0;
    }
    if (distance >= sphere.w) {
      inside |= 1u << i;
    }
  }
  return 1;
}

// The six planes by component, padded to eight with planes no sphere lies outside, so the
// per-item test runs over all of them without a branch.
struct SPlaneSet {
  alignas(16) float x[8];
  alignas(16) float y[8];
  alignas(16) float z[8];
  alignas(16) float d[8];
};

static_assert(RwCamera::kPlaneCount <= 8, "the plane set holds eight planes");

void LoadPlaneSet(const Planes& planes, SPlaneSet& set) {
  for (int i = 0; i < 8; ++i) {
    const bool real = i < RwCamera::kPlaneCount;
    set.x[i] = real ? planes[i][0] : 0.0f;
    set.y[i] = real ? planes[i][1] : 0.0f;
    set.z[i] = real ? planes[i][2] : 0.0f;
    set.d[i] = real ? planes[i][3] : 0.0f;
  }
}

// Whether the sphere lies wholly outside one of the planes: the distances and the comparison
// of TestSphere, so the answer is that of FrustumTestSphere being 0.
inline bool SphereOutside(const SPlaneSet& set, const PVec4& sphere) {
#if defined(__SSE2__)
  const __m128 x = _mm_set1_ps(sphere.x);
  const __m128 y = _mm_set1_ps(sphere.y);
  const __m128 z = _mm_set1_ps(sphere.z);
  const __m128 limit = _mm_set1_ps(-sphere.w);
  int outside = 0;
  for (int i = 0; i < 8; i += 4) {
    __m128 distance = _mm_mul_ps(_mm_load_ps(set.x + i), x);
    distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(set.y + i), y));
    distance = _mm_add_ps(distance, _mm_mul_ps(_mm_load_ps(set.z + i), z));
    distance = _mm_add_ps(distance, _mm_load_ps(set.d + i));
    outside |= _mm_movemask_ps(_mm_cmplt_ps(distance, limit));
  }
  return outside != 0;
#else
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    const float distance =
        set.x[i] * sphere.x + set.y[i] * sphere.y + set.z[i] * sphere.z + set.d[i];
    if (distance < -sphere.w) {
      return true;
    }
  }
  return false;
#endif
}

}  // namespace

void TxLevelOctreeSceneManager::Cull(const RwCamera* camera) {
  m_visible.Clear();
  if (camera == nullptr || m_root == nullptr) {
    return;
  }
  Planes planes;
  LoadPlanes(camera, planes);
  SPlaneSet set;
  LoadPlaneSet(planes, set);
  // Each node carries the planes its loose-box sphere lies wholly inside. Loose spheres nest,
  // so a child lies inside every plane its parent does and only the others are tested: the
  // result of every test is that of all six planes. A node inside all six is wholly visible; the
  // root always counts as partly visible.
  m_walk.clear();
  m_walk.emplace_back(m_root, 0u);
  while (!m_walk.empty()) {
    auto [node, known] = m_walk.back();
    m_walk.pop_back();
    if (node != m_root && known != kAllPlanes) {
      if (TestMasked(planes, node->GetLooseSphere(), known, known) == 0) {
        continue;
      }
    }
    RpWorldSector* const* sectors = node->m_sectors.data();
    const int count = int(node->m_sectors.size());
    if (known == kAllPlanes) {
      for (int i = 0; i < count; ++i) {
        if (sectors[i] != nullptr) {
          m_visible.Add(sectors[i]);
        }
      }
    } else {
      // All six planes, as FrustumTestSphere tests them: also right for an item that left its
      // node's loose box (moved or grown since it was placed).
      const PVec4* spheres = node->m_spheres.data();
      for (int i = 0; i < count; ++i) {
        if (sectors[i] != nullptr && !SphereOutside(set, spheres[i])) {
          m_visible.Add(sectors[i]);
        }
      }
    }
    for (int i = 7; i >= 0; --i) {
      TxOctreeNode* child = node->GetChild(kVisitOrder[i]);
      if (child != nullptr) {
        m_walk.emplace_back(child, known);
      }
    }
  }
}
