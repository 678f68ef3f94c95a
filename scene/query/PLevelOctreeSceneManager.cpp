/*
 * Keeps the scene's objects in a loose octree and answers frustum, box and sphere queries over
 * them. A node's cell decides, by an entry's centre, where the entry goes; its loose box, twice as
 * wide, is what the queries test, so an entry can cross cell borders and still sit in a single
 * node. Entries know their node and slot, which makes removal and the check for a move quick. An
 * entry comes from CreateEntry, is placed and moved through Update and ends in DeleteEntry; nodes
 * do not own entries. The root is special, since it also takes entries whose centre is outside its
 * cell.
 */
#include "scene/query/PLevelOctreeSceneManager.h"

#include <algorithm>
#include <cmath>

#include "core/MemMgr/MemMgr.h"
#include "core/PMatrix.h"
#include "engine/ICameraMaster.h"
#include "render/device/DeviceState.h"
#include "render/rw/RwCamera.h"
#include "scene/nodes/PObject.h"

namespace {

const PBoundingBox& EmptyBox() {
  // Static because GetBoundingBox returns a reference, which must stay valid after the call for an
  // entry without an object.
  static const PBoundingBox box;
  return box;
}

bool CentreInside(const PBoundingBox& entryBox, const PBoundingBox& box) {
  return box.Contains(entryBox.GetCentre());
}

// Appends to a growable array.
struct GrowableSink {
  PBaseArray<PSceneManagerEntry>& out;
  void Add(PSceneManagerEntry* entry) { out.Add(entry); }
};

// Writes into a caller-sized array.
struct FixedSink {
  PSceneManagerEntry** out;
  int& count;
  // Writing starts at out[count], so the caller sets count before the query and leaves room in the
  // array for all matches.
  void Add(PSceneManagerEntry* entry) { out[count++] = entry; }
};

}  // namespace

// --- PSceneManagerEntry ---

void* PSceneManagerEntry::operator new(std::size_t size) {
  return ::operator new(size, PHEAP_OCTREE);
}
// Has to name the same heap as operator new above.
void PSceneManagerEntry::operator delete(void* block) { ::operator delete(block, PHEAP_OCTREE); }

void PSceneManagerEntry::Remove() { m_manager->RemoveEntry(this); }

void PSceneManagerEntry::Update() { m_manager->UpdateItem(this); }

const PBoundingBox& PSceneManagerEntry::GetBoundingBox() const {
  if (m_object == nullptr) {
    return EmptyBox();
  }
  return *m_object->GetWorldBoundingBox();
}

bool PSceneManagerEntry::IsCentreInside(const PBoundingBox& box) const {
  return CentreInside(GetBoundingBox(), box);
}

// --- POctreeNode ---

void* POctreeNode::operator new(std::size_t size) { return ::operator new(size, PHEAP_OCTREE); }
void POctreeNode::operator delete(void* block) { ::operator delete(block, PHEAP_OCTREE); }

POctreeNode::POctreeNode(POctreeNode* parent) : m_parent(parent) { m_entries.SetCapacity(8); }

POctreeNode::~POctreeNode() {
  // Entries outlive the node, so they are detached rather than deleted. Build relies on the
  // cleared node pointer to insert them again; null slots are gaps left by RemoveEntry.
  for (PSceneManagerEntry* entry : m_entries) {
    if (entry != nullptr) {
      entry->SetSlot(-1);
      entry->SetNode(nullptr);
    }
  }
  for (POctreeNode*& child : m_children) {
    delete child;
    child = nullptr;
  }
}

void POctreeNode::SetBox(const PVec3& min, const PVec3& max) {
  m_cell.Set(min, max);
  m_cell.UpdateSphere();
  // Half this cell's extent is both the full extent of a child cell, which FitsInChild compares
  // with, and the margin of the loose box. A cell from 0 to 100 gets a loose box from -50 to 150,
  // so a box up to 100 wide whose centre is in the cell stays within it.
  m_half = PVec3{(max.x - min.x) * 0.5f, (max.y - min.y) * 0.5f, (max.z - min.z) * 0.5f};
  PVec3 looseMin;
  PVec3 looseMax;
  Vec3Sub(looseMin, min, m_half);
  Vec3Add(looseMax, max, m_half);
  m_loose.Set(looseMin, looseMax);
  m_loose.UpdateSphere();
}

void POctreeNode::AddEntry(PSceneManagerEntry* entry) {
  // Gaps as many as the held entries go first, so the array stays within twice their count.
  if (m_gaps != 0 && m_gaps >= m_entries.GetCount() - m_gaps) {
    // With 8 slots of which 4 are gaps, 4 entries are held, so the array is packed and the new
    // entry gets slot 4. The slot must therefore be read after this.
    CloseGaps();
  }
  const int slot = m_entries.GetCount();
  m_entries.Add(entry);
  // A slot of -1 means the position is not known; RemoveEntry then searches for the entry.
  entry->SetSlot(m_entries.GetCount() > slot ? slot : -1);
  entry->SetNode(this);
  // The count covers the node and everything below it, so all ancestors change too. CullNode uses
  // it to skip empty branches, as emptied nodes stay in the tree.
  for (POctreeNode* node = this; node != nullptr; node = node->m_parent) {
    ++node->m_subtreeCount;
  }
}

void POctreeNode::RemoveEntry(PSceneManagerEntry* entry) {
  int slot = entry->GetSlot();
  if (slot < 0 || slot >= m_entries.GetCount() || m_entries[slot] != entry) {
    // Not where its slot says: looked for.
    if (m_gaps != 0) {
      // Packing renumbers the entries and removes the nulls before the search.
      CloseGaps();
    }
    slot = m_entries.IndexOf(entry);
    if (slot < 0) {
      return;
    }
  }
  if (slot == m_entries.GetCount() - 1) {
    m_entries.RemoveAt(slot);
  } else {
    // Shifting the array would make the slots of all later entries wrong; a null leaves them
    // valid, and a later CloseGaps removes it.
    m_entries[slot] = nullptr;
    ++m_gaps;
  }
  entry->SetSlot(-1);
  entry->SetNode(nullptr);
  for (POctreeNode* node = this; node != nullptr; node = node->m_parent) {
    --node->m_subtreeCount;
  }
}

void POctreeNode::CloseGaps() const {
  // Entries move down over the nulls in their old order, and their slots follow in the same step.
  // The write position cannot pass the read position, so no entry is overwritten before it is
  // moved.
  int kept = 0;
  for (int i = 0; i < m_entries.GetCount(); ++i) {
    if (PSceneManagerEntry* entry = m_entries[i]) {
      m_entries[kept] = entry;
      entry->SetSlot(kept);
      ++kept;
    }
  }
  while (m_entries.GetCount() > kept) {
    m_entries.RemoveAt(m_entries.GetCount() - 1);
  }
  m_gaps = 0;
}

bool POctreeNode::FitsInChild(const PBoundingBox& box) const {
  const PVec3& lo = box.GetMin();
  const PVec3& hi = box.GetMax();
  // Compares size alone, since the position is settled by the octant. In a cell 500 wide, a box
  // 200 wide fits a child (250); in that child it no longer fits (125) and stays.
  return hi.x - lo.x <= m_half.x && hi.y - lo.y <= m_half.y && hi.z - lo.z <= m_half.z;
}

int POctreeNode::GetOctant(const PBoundingBox& box) const {
  const PVec3& cell = m_cell.GetCentre();
  const PVec3& c = box.GetCentre();
  // Bit 4 stands for x, 2 for y and 1 for z, set when the box centre is beyond the cell centre; a
  // centre exactly on the plane goes to the lower side. Cell centre (0,-6,0) and box centre
  // (10,-20,3) give 4 + 0 + 1 = 5.
  return (cell.x < c.x ? 4 : 0) | (cell.y < c.y ? 2 : 0) | (cell.z < c.z ? 1 : 0);
}

// --- PLevelOctreeSceneManager ---

PLevelOctreeSceneManager::PLevelOctreeSceneManager() {
  PBoundingBox box;
  box.Set(PVec3{-500.0f, -500.0f, -500.0f}, PVec3{500.0f, 500.0f, 500.0f});
  Build(box, 10);
}

PLevelOctreeSceneManager::PLevelOctreeSceneManager(const PBoundingBox& box, int maxDepth) {
  Build(box, maxDepth);
}

PLevelOctreeSceneManager::~PLevelOctreeSceneManager() { delete m_root; }

void PLevelOctreeSceneManager::Build(const PBoundingBox& box, int maxDepth) {
  PBaseArray<PSceneManagerEntry> held;
  if (m_root != nullptr) {
    // The entries are gathered before the old root is deleted, because its nodes hold the list of
    // them.
    CollectEntries(m_root, held);
  }
  const PVec3& lo = box.GetMin();
  const PVec3& hi = box.GetMax();
  // The root is a cube with this half extent: a box from (-200,-50,-300) to (100,80,250) gives
  // 300. The cube is centred on x and z at 0 and on y at -6, so y runs from -306 to 294.
  const float h = std::max({std::fabs(std::min({lo.x, lo.y, lo.z})), hi.x, hi.y, hi.z});
  delete m_root;
  m_root = new POctreeNode(nullptr);
  m_maxDepth = maxDepth;
  m_root->SetBox(PVec3{-h, -h - 6.0f, -h}, PVec3{h, h - 6.0f, h});
  // The old root's destructor cleared their nodes.
  for (PSceneManagerEntry* entry : held) {
    UpdateItem(entry);
  }
}

void PLevelOctreeSceneManager::CollectEntries(POctreeNode* node,
                                              PBaseArray<PSceneManagerEntry>& out) {
  for (PSceneManagerEntry* entry : node->GetEntries()) {
    out.Add(entry);
  }
  for (int i = 0; i < 8; ++i) {
    if (POctreeNode* child = node->GetChild(i)) {
      CollectEntries(child, out);
    }
  }
}

PSceneManagerEntry* PLevelOctreeSceneManager::CreateEntry() { return new PSceneManagerEntry(this); }

void PLevelOctreeSceneManager::DeleteEntry(PSceneManagerEntry* entry) {
  if (entry == nullptr) {
    return;
  }
  // Must come before the delete, or the node would keep a pointer to a freed entry and its
  // ancestors' counts would stay too high.
  RemoveEntry(entry);
  delete entry;
}

void PLevelOctreeSceneManager::RemoveEntry(PSceneManagerEntry* entry) {
  if (POctreeNode* node = entry->GetNode()) {
    node->RemoveEntry(entry);
  }
}

void PLevelOctreeSceneManager::UpdateItem(PSceneManagerEntry* entry) {
  POctreeNode* node = entry->GetNode();
  const PBoundingBox& box = entry->GetBoundingBox();
  if (node != nullptr) {
    // The common case of a small move: in a cell from 0 to 500, a centre going from 100 to 400
    // leaves the tree as it is, while 510 takes the entry out and inserts it again from the root.
    if (CentreInside(box, node->GetCell())) {
      return;
    }
    node->RemoveEntry(entry);
  }
  // Outside the root cell no child's loose box holds it: the root keeps it, on first
  // insertion as on a move.
  if (!CentreInside(box, m_root->GetCell())) {
    m_root->AddEntry(entry);
    return;
  }
  InsertAt(entry, m_root, 0);
}

void PLevelOctreeSceneManager::InsertAt(PSceneManagerEntry* entry, POctreeNode* node, int depth) {
  const PBoundingBox& box = entry->GetBoundingBox();
  // The depth limit is what stops a point-sized box, which would fit a child at any level. The
  // root is depth 0, so a limit of 10 allows ten levels below it.
  if (depth >= m_maxDepth || !node->FitsInChild(box)) {
    node->AddEntry(entry);
    return;
  }
  const int octant = node->GetOctant(box);
  POctreeNode*& child = node->ChildSlot(octant);
  if (child == nullptr) {
    // Children are made on first need and stored through the slot reference, so the parent owns
    // the new node at once.
    child = new POctreeNode(node);
    const PVec3& lo = node->GetCell().GetMin();
    const PVec3& hi = node->GetCell().GetMax();
    const PVec3 c{(hi.x + lo.x) * 0.5f, (hi.y + lo.y) * 0.5f, (hi.z + lo.z) * 0.5f};
    // The bits must match GetOctant. Octant 5 of a cell from (-500,-506,-500) to (500,494,500)
    // takes upper x, lower y and upper z: (0,-506,0) to (500,-6,500).
    const PVec3 childMin{(octant & 4) != 0 ? c.x : lo.x, (octant & 2) != 0 ? c.y : lo.y,
                         (octant & 1) != 0 ? c.z : lo.z};
    const PVec3 childMax{(octant & 4) != 0 ? hi.x : c.x, (octant & 2) != 0 ? hi.y : c.y,
                         (octant & 1) != 0 ? hi.z : c.z};
    child->SetBox(childMin, childMax);
  }
  InsertAt(entry, child, depth + 1);
}

int PLevelOctreeSceneManager::SphereInFrustum(const RwCamera* camera, const PVec3& centre,
                                              float radius) {
  // Starts as 2, fully inside, and drops to 1 when a plane cuts the sphere; the loop goes on then,
  // as a later plane may still reject it. With radius 5, a distance of -5 gives 0, 3 gives 1, and
  // 8 leaves the result alone.
  int result = 2;
  for (int i = 0; i < RwCamera::kPlaneCount; ++i) {
    const float* plane = RwCamera::GetFrustumPlane(camera, i);
    const float dist = plane[0] * centre.x + plane[1] * centre.y + plane[2] * centre.z + plane[3];
    if (dist <= -radius) {
      return 0;
    }
    if (dist <= radius) {
      result = 1;
    }
  }
  return result;
}

void PLevelOctreeSceneManager::Cull(PCamera* camera, const RwCamera* rwCamera,
                                    PBaseArray<PObject>& list, int forceAllVisible) {
  m_output = &list;
  const tagDEVICESTATE& state = g_DeviceState;
  // In a shadow pass with the reuse flag set, a filled list is kept as it is, and the char refs'
  // view flags are not touched either.
  if (state.shadowPass != 0 && !list.IsEmpty() && (state.sFlags & kShadowReuseFlag) != 0) {
    m_output = nullptr;
    return;
  }
  list.Clear();
  list.SetCapacity(kCullCapacity);
  m_camera = rwCamera;
  m_forceAllVisible = forceAllVisible;
  // The in-current-view flags and their change notices follow the current camera alone; culling
  // for another camera leaves them alone.
  m_currentCamera = camera != nullptr && CameraMaster().GetCurrentCamera() == camera ? 1 : 0;
  CullNode(m_root, 0);
  m_output = nullptr;
  m_camera = nullptr;
}

void PLevelOctreeSceneManager::CullNode(POctreeNode* node, int parentInside) {
  if (node->GetSubtreeCount() == 0) {
    return;
  }
  IOctreeCharRefs& charRefs = OctreeCharRefs();
  int state = 0;
  if (parentInside != 0 || m_forceAllVisible != 0) {
    state = 2;
  } else if (node == m_root) {
    // The root's entries may lie outside its loose box, so they are tested one by one instead of
    // being judged by the node.
    state = 1;
  } else {
    const PBoundingBox& loose = node->GetLooseBox();
    state = SphereInFrustum(m_camera, loose.GetCentre(), loose.GetRadius());
  }
  if (state == 0) {
    // A culled node is still walked, and so are its children below, because their char refs may
    // carry flags from an earlier cull that have to go back to 0.
    for (PSceneManagerEntry* entry : node->GetEntries()) {
      PObject* charRef = entry->GetObject();
      charRefs.SetCullState(charRef, 0);
      if (!charRefs.HasCharacter(charRef)) {
        continue;
      }
      charRefs.SetInView(charRef, 0);
      if (m_currentCamera != 0 && charRefs.GetInCurrentView(charRef) != 0) {
        charRefs.SetInCurrentView(charRef, 0);
        charRefs.ViewStateChanged(charRef);
      }
    }
  } else {
    for (PSceneManagerEntry* entry : node->GetEntries()) {
      PObject* charRef = entry->GetObject();
      int r = state;
      if (state == 1) {
        const PBoundingBox& box = entry->GetBoundingBox();
        // Reached just for a node that is cut by the frustum; in a fully inside node the entry
        // takes over the node's 2 without a test.
        r = SphereInFrustum(m_camera, box.GetCentre(), box.GetRadius());
      }
      const bool hasCharacter = charRefs.HasCharacter(charRef);
      const int visible = r != 0 && hasCharacter ? 1 : 0;
      if (visible != 0) {
        m_output->Add(charRef);
      }
      charRefs.SetCullState(charRef, r);
      if (!hasCharacter) {
        continue;
      }
      charRefs.SetInView(charRef, visible);
      // Compared before it is set, so ViewStateChanged runs on a real change and not on every
      // cull.
      if (m_currentCamera != 0 && charRefs.GetInCurrentView(charRef) != visible) {
        charRefs.SetInCurrentView(charRef, visible);
        charRefs.ViewStateChanged(charRef);
      }
    }
  }
  // Child loose boxes lie within the parent's, so a fully inside node spares its whole subtree the
  // plane tests.
  const int childInside = state == 2 ? 1 : 0;
  for (const int i : kChildOrder) {
    if (POctreeNode* child = node->GetChild(i)) {
      CullNode(child, childInside);
    }
  }
}

// Gives 0 for boxes apart, 1 when b lies wholly in a, and 2 for other overlaps, so the argument
// order matters: a from 0 to 10 and b from 2 to 4 give 1, swapped they give 2.
int PLevelOctreeSceneManager::ClassifyBox(const PBoundingBox& a, const PBoundingBox& b) {
  if (!a.Intersects(b)) {
    return 0;
  }
  return b.IsInside(a) ? 1 : 2;
}

template <typename Sink>
void PLevelOctreeSceneManager::QueryBoxNode(POctreeNode* node, const PBoundingBox& box,
                                            const PSceneManagerEntry* excluded, bool inside,
                                            Sink& sink) {
  if (!inside) {
    const PBoundingBox& loose = node->GetLooseBox();
    if (!loose.Intersects(box)) {
      return;
    }
    // Once the loose box is wholly within the query box, this is passed down and the nodes below
    // skip their own tests. It holds for the root's children too, although the root's own entries
    // are still tested.
    inside = loose.IsInside(box);
  }
  // The root's entries may lie beyond its loose box: always tested.
  const bool takeAll = inside && node != m_root;
  for (PSceneManagerEntry* entry : node->GetEntries()) {
    // The excluded entry is matched by pointer, so an object can query around itself without
    // finding itself; null excludes nothing.
    if (entry != excluded && (takeAll || entry->GetBoundingBox().Intersects(box))) {
      sink.Add(entry);
    }
  }
  for (const int i : kChildOrder) {
    if (POctreeNode* child = node->GetChild(i)) {
      QueryBoxNode(child, box, excluded, inside, sink);
    }
  }
}

void PLevelOctreeSceneManager::QueryBox(const PBoundingBox& box,
                                        PBaseArray<PSceneManagerEntry>& out,
                                        const PSceneManagerEntry* excluded) {
  // Results are appended to what the array already holds, so a caller wanting just this query's
  // matches clears it first, as CollectGroup does.
  GrowableSink sink{out};
  QueryBoxNode(m_root, box, excluded, false, sink);
}

void PLevelOctreeSceneManager::QueryBoxInto(const PBoundingBox& box, PSceneManagerEntry** out,
                                            int& count, const PSceneManagerEntry* excluded) {
  FixedSink sink{out, count};
  QueryBoxNode(m_root, box, excluded, false, sink);
}

int PLevelOctreeSceneManager::SphereBoxTest(const float sphere[4], const PBoundingBox& box) {
  // The layout is radius first, then the centre's x, y and z.
  const float r2 = sphere[0] * sphere[0];
  const PVec3 c{sphere[1], sphere[2], sphere[3]};
  PVec3 d;
  Vec3Sub(d, box.GetMin(), c);
  const float toMin = Vec3LengthSquared(d);
  Vec3Sub(d, box.GetMax(), c);
  const float toMax = Vec3LengthSquared(d);
  if (toMin < r2 && toMax < r2) {
    return 1;
  }
  const float cs[3] = {c.x, c.y, c.z};
  const float lo[3] = {box.GetMin().x, box.GetMin().y, box.GetMin().z};
  const float hi[3] = {box.GetMax().x, box.GetMax().y, box.GetMax().z};
  // Squared distance from the centre to the nearest point of the box; an axis on which the centre
  // lies within the box adds nothing. For a box from 0 to 10 and centre (13,5,14) it is 9 + 0 + 16
  // = 25, so radius 5 just touches and 4.9 misses.
  float dist = 0.0f;
  for (int i = 0; i < 3; ++i) {
    if (cs[i] < lo[i]) {
      dist += (lo[i] - cs[i]) * (lo[i] - cs[i]);
    } else if (cs[i] > hi[i]) {
      dist += (cs[i] - hi[i]) * (cs[i] - hi[i]);
    }
  }
  return dist <= r2 ? 2 : 0;
}

template <typename Sink>
void PLevelOctreeSceneManager::QuerySphereNode(POctreeNode* node, const float sphere[4],
                                               const PSceneManagerEntry* excluded, bool inside,
                                               Sink& sink) {
  if (!inside) {
    const int test = SphereBoxTest(sphere, node->GetLooseBox());
    if (test == 0) {
      return;
    }
    inside = test == 1;
  }
  // The same root exception as in the box query: its entries can lie anywhere, so its own result
  // says nothing about them.
  const bool takeAll = inside && node != m_root;
  for (PSceneManagerEntry* entry : node->GetEntries()) {
    if (entry != excluded && (takeAll || SphereBoxTest(sphere, entry->GetBoundingBox()) != 0)) {
      sink.Add(entry);
    }
  }
  for (const int i : kChildOrder) {
    if (POctreeNode* child = node->GetChild(i)) {
      QuerySphereNode(child, sphere, excluded, inside, sink);
    }
  }
}

void PLevelOctreeSceneManager::QuerySphere(const float sphere[4],
                                           PBaseArray<PSceneManagerEntry>& out,
                                           const PSceneManagerEntry* excluded) {
  GrowableSink sink{out};
  QuerySphereNode(m_root, sphere, excluded, false, sink);
}

void PLevelOctreeSceneManager::QuerySphereInto(const float sphere[4], PSceneManagerEntry** out,
                                               int& count, const PSceneManagerEntry* excluded) {
  FixedSink sink{out, count};
  QuerySphereNode(m_root, sphere, excluded, false, sink);
}

void PLevelOctreeSceneManager::DebugDrawNode(POctreeNode* node) {
  if (!node->GetEntries().IsEmpty()) {
    PMatrix identity;
    MatrixIdentity(identity);
    // Cells are already in world space, hence the identity matrix. The cell is drawn and not the
    // loose box, and nodes without entries of their own are passed over.
    node->GetCell().DebugDraw(identity, 255, 0, 0);
  }
  for (const int i : kChildOrder) {
    if (POctreeNode* child = node->GetChild(i)) {
      DebugDrawNode(child);
    }
  }
}

void PLevelOctreeSceneManager::DebugDraw() { DebugDrawNode(m_root); }
