/*
 * Builds, copies, draws and streams models: a clump owns a root frame, and the atomics in its list
 * each draw one geometry. Reading a clump reads its frame tree, and each atomic read with an
 * instanced geometry swaps it for the one already kept under the same base name. That sharing
 * lives in one process-wide table, whose use counts must follow each atomic that takes or drops a
 * shared geometry. Ownership is by reference count, and an atomic and its clump point at each
 * other, so both links are changed together.
 */
#include "render/rw/RpClump.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/CLogFile.h"
#include "render/device/RenderDevice.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpSkin.h"
#include "render/rw/RwFrame.h"
#include "render/rw/RwStream.h"

namespace {

// Geometries shared by base name, with their use counts; the table holds one reference on each.
struct InstanceEntry {
  // The result of InstanceBaseName, matched exactly.
  std::string name;
  RpGeometry* geometry;
  // Atomics using the entry, counted apart from the geometry's reference count, which includes the
  // table's own reference.
  int uses;
};

// Built on first use. Entries are addressed by index, and an index is valid only until the next
// erase.
std::vector<InstanceEntry>& Instances() {
  static std::vector<InstanceEntry> table;
  return table;
}

int FindInstance(const std::string& name) {
  const std::vector<InstanceEntry>& table = Instances();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int FindInstance(const RpGeometry* geometry) {
  const std::vector<InstanceEntry>& table = Instances();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].geometry == geometry) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void TrimDigits(std::string& text) {
  // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
  while (!text.empty() && std::isdigit(static_cast<unsigned char>(text.back())) != 0) {
    text.pop_back();
  }
}

}  // namespace

// Atomics

RpAtomic::RpAtomic() { SetObjectTypeWord(kKindAtomic); }

RpAtomic* RpAtomic::Create() { return new (std::nothrow) RpAtomic(); }

void RpAtomic::Destroy(RpAtomic* atomic) { delete atomic; }

RpAtomic::~RpAtomic() {
  ReleaseGeometry();
  if (m_hierarchy != nullptr) {
    m_hierarchy->Release();
  }
  // A clump that is being destroyed has already cleared this link, so its list is touched only
  // while the clump is alive.
  if (RwShape::GetClump() != nullptr) {
    RpClump::RemoveAtomic(RwShape::GetClump(), this);
  }
}

void RpAtomic::ReleaseGeometry() {
  if (m_geometry == nullptr) {
    return;
  }
  RpGeometry* geometry = m_geometry;
  m_geometry = nullptr;
  // Looked up before the release below, which may delete a geometry that is not in the table.
  const int entry = geometry->GetInstance() != 0 ? FindInstance(geometry) : -1;
  geometry->Release();
  if (entry < 0) {
    return;
  }
  std::vector<InstanceEntry>& table = Instances();
  // The table's reference keeps the geometry alive up to here. With two users the count is 3: the
  // first release leaves 2 and lowers uses to 1, the second leaves 1, so the entry goes and the
  // last reference with it.
  if (geometry->GetRefCount() == 1) {
    table.erase(table.begin() + entry);
    geometry->Release();
  } else {
    --table[static_cast<size_t>(entry)].uses;
  }
}

// Leaves the use count of the new geometry's table entry alone; a caller that shares an instanced
// geometry raises it itself, as CopyInto does.
void RpAtomic::SetGeometry(RpAtomic* atomic, RpGeometry* geometry) {
  if (geometry == atomic->m_geometry) {
    return;
  }
  if (geometry != nullptr) {
    geometry->AddRef();
  }
  atomic->ReleaseGeometry();
  atomic->m_geometry = geometry;
}

void RpAtomic::SetFlags(RpAtomic* atomic, uint32_t value) {
  if (value != atomic->m_flags) {
    // Old flags 0x00030001 and value 0x2 give 0x00030002: upper bits can be added this way but not
    // cleared.
    atomic->m_flags = value | (atomic->m_flags & 0xFFFF0000u);
  }
}

RwSphere RpAtomic::GetBoundingSphere(const RpAtomic* atomic) {
  if (atomic->m_geometry != nullptr && atomic->m_geometry->GetMorphTarget(0) != nullptr) {
    return atomic->m_geometry->GetMorphTarget(0)->GetBoundingSphere();
  }
  return atomic->m_sphere;
}

void RpAtomic::SetBoundingSphere(RpAtomic* atomic, const RwSphere& sphere) {
  // Has no effect on GetBoundingSphere while the geometry has a first morph target, whose sphere
  // takes precedence.
  atomic->m_sphere = sphere;
}

RpAtomic* RpAtomic::Clone(const RpAtomic* atomic) {
  return static_cast<RpAtomic*>(atomic->CopyInto(nullptr));
}

void RpAtomic::SetWorldTransform(RpAtomic* atomic) {
  const RpGeometry* geometry = atomic->m_geometry;
  if (geometry != nullptr && geometry->GetSkin() != nullptr) {
    return;  // the skin's bones place its vertices
  }
  // An atomic without a frame leaves the device's world matrix as it was.
  if (RwFrame* frame = GetFrame(atomic)) {
    SetWorldMatrix(RwFrame::GetWorldMatrix(frame).m);
  }
}

RpAtomic* RpAtomic::Render(RpAtomic* atomic) {
  SetWorldTransform(atomic);
  RpGeometry* geometry = atomic->m_geometry;
  if (geometry == nullptr) {
    return atomic;
  }
  // Each material gets its own begin and end, so the state set for one is restored before the
  // next. A geometry without materials draws nothing.
  for (int i = 0; i < geometry->GetNumMaterials(); ++i) {
    geometry->RenderBegin(atomic, geometry->GetMaterial(i));
    geometry->RenderMaterial(atomic, i, nullptr);
    geometry->RenderEnd(atomic);
  }
  return atomic;
}

void RpAtomicSetName(RpAtomic* atomic, const char* name) { atomic->SetName(name); }

void RpAtomic::SetHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy) {
  if (hierarchy == atomic->m_hierarchy) {
    return;
  }
  if (hierarchy != nullptr) {
    hierarchy->AddRef();
  }
  if (atomic->m_hierarchy != nullptr) {
    atomic->m_hierarchy->Release();
  }
  atomic->m_hierarchy = hierarchy;
}

// Gives the atomic a hierarchy of its own, sized to the skin's bone count, in place of the one it
// held. Without a skin the current hierarchy stays.
void RpAtomic::MakeHierarchy() {
  RpSkin* skin = m_geometry != nullptr ? m_geometry->GetSkin() : nullptr;
  if (skin == nullptr) {
    return;
  }
  RpHAnimHierarchy* hierarchy = RpHAnimHierarchy::Create();
  hierarchy->AddRef();
  hierarchy->Allocate(skin->GetNumBones());
  if (m_hierarchy != nullptr) {
    m_hierarchy->Release();
  }
  m_hierarchy = hierarchy;
}

RwObject* RpAtomic::CopyInto(RwObject* target) const {
  auto* copy = static_cast<RpAtomic*>(target);
  if (copy == nullptr) {
    copy = Create();
    if (copy == nullptr) {
      return nullptr;
    }
  }
  RwObject::CopyInto(copy);
  // SetFlags merges instead of assigning, so the upper bits of an existing target survive.
  SetFlags(copy, m_flags);
  if (m_geometry != nullptr) {
    // A copy of an instanced atomic is one more user of the shared entry.
    const int entry = m_geometry->GetInstance() != 0 ? FindInstance(m_geometry) : -1;
    SetGeometry(copy, m_geometry);
    if (entry >= 0) {
      ++Instances()[static_cast<size_t>(entry)].uses;
    }
    // The geometry is shared but the bone matrices are not, so a skinned copy can be posed
    // independently.
    copy->MakeHierarchy();
  }
  return copy;
}

void RpAtomic::SetClump(RpClump* clump) {
  RpClump* old = RwShape::GetClump();
  if (old == clump) {
    return;
  }
  // The atomic leaves the old clump's list before the link changes and joins the new list after
  // it, so list and link agree at the end.
  if (old != nullptr) {
    RpClump::RemoveAtomic(old, this);
  }
  RwShape::SetClump(clump);
  if (clump != nullptr) {
    RpClump::AddAtomic(clump, this);
  }
}

PString RpAtomic::InstanceBaseName(const char* name) {
  std::string base = name != nullptr ? name : "";
  // "tree3Shape12" becomes "tree3Shape", then "tree3", then "tree"; "tree7" becomes "tree" in this
  // first trim. A null name gives an empty base.
  TrimDigits(base);
  if (base.size() >= 5 && base.compare(base.size() - 5, 5, "Shape") == 0) {
    base.resize(base.size() - 5);
    TrimDigits(base);
  }
  return PString(base.c_str());
}

// Needs a geometry, and expects one that was just read. The first atomic with a base name puts its
// geometry in the table; later ones, matched by name alone, drop what they read and use that one.
// After "tree1" and "tree2" there is one entry with uses 2.
void RpAtomic::ShareByName() {
  const PString base = InstanceBaseName(GetName());
  const std::string key = base.c_str();
  std::vector<InstanceEntry>& table = Instances();
  const int entry = FindInstance(key);
  if (entry < 0) {
    // The table's reference comes on top of the atomic's, so the entry outlives any single user.
    m_geometry->AddRef();
    table.push_back(InstanceEntry{key, m_geometry, 1});
    return;
  }
  InstanceEntry& shared = table[static_cast<size_t>(entry)];
  RpGeometry* read = m_geometry;
  // Taken before the atomic points at the shared geometry; the release below then gives up the
  // atomic's hold on the one it read.
  shared.geometry->AddRef();
  m_geometry = shared.geometry;
  read->Release();
  ++shared.uses;
}

int RpAtomic::GetNumInstances() { return static_cast<int>(Instances().size()); }

int RpAtomic::GetInstanceUseCount(const char* baseName) {
  // The name is not trimmed here: "tree12" does not find the entry stored as "tree".
  const int entry = FindInstance(std::string(baseName));
  return entry >= 0 ? Instances()[static_cast<size_t>(entry)].uses : 0;
}

void RpAtomic::EmptyInstanceTable() {
  std::vector<InstanceEntry> table;
  // The entries are moved out first, so a lookup during the releases finds an empty table. Atomics
  // that still hold a geometry keep their own reference and later release it without a table
  // entry.
  table.swap(Instances());
  for (InstanceEntry& entry : table) {
    entry.geometry->Release();
  }
}

bool RpAtomic::StreamWrite(RwStream* stream) const {
  if (!RwObject::StreamWrite(stream) || !stream->WriteInt32(m_geometry != nullptr ? 1 : 0)) {
    return false;
  }
  return m_geometry == nullptr || m_geometry->StreamWrite(stream);
}

bool RpAtomic::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  if (GetType() != kKindAtomic) {
    // Its frame would leave it out of the next save.
    PString reason;
    reason.Format("atomic '%s' with object kind %d", GetName(), GetType());
    stream->SetError(reason.c_str());
    return false;
  }
  const int32_t hasGeometry = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  if (hasGeometry != 0) {
    RpGeometry* geometry = RpGeometry::Create(0, 0, 0);
    if (geometry == nullptr) {
      stream->SetError("no memory for a geometry");
      return false;
    }
    // The atomic takes its own reference and the creation reference is dropped, so a failed read
    // below leaves the geometry to be freed with the atomic.
    SetGeometry(this, geometry);
    geometry->Release();
    if (!geometry->StreamRead(stream)) {
      return false;
    }
    if ((m_flags & kFlagCollision) != 0) {
      geometry->RequestCollisionTree();
    }
    // Runs after the geometry's record is read, since the instance mark is known only then, and
    // before MakeHierarchy, which must size the bones from the geometry finally kept.
    if (geometry->GetInstance() != 0) {
      ShareByName();
    }
    MakeHierarchy();
  }
  AfterRead();
  return true;
}

int32_t RpAtomic::StreamSize() const {
  // The 4 is the has-geometry int32, which is written even when no geometry follows.
  return RwObject::StreamSize() + 4 + (m_geometry != nullptr ? m_geometry->StreamSize() : 0);
}

// Clumps

RpClump::RpClump() { SetObjectTypeWord(kKind); }

RpClump::~RpClump() {
  // The atomics go with the tree; none may call back into a clump that is going.
  for (int i = 0; i < m_atomics.GetCount(); ++i) {
    // The base class version is called on purpose: RpAtomic::SetClump would remove the atomic from
    // m_atomics while this loop is indexing it.
    m_atomics[i]->RwShape::SetClump(nullptr);
  }
  while (m_atomics.GetCount() > 0) {
    m_atomics.RemoveAt(m_atomics.GetCount() - 1);
  }
  if (m_root != nullptr) {
    RwFrame* root = m_root;
    // Cleared before the release, so nothing reached from there finds a root that is going.
    m_root = nullptr;
    RwFrame::SetClump(root, nullptr);
    root->Release();
  }
}

RpClump* RpClump::Create() {
  auto* clump = new (std::nothrow) RpClump();
  if (clump != nullptr) {
    clump->AddRef();
  }
  return clump;
}

RpClump* RpClump::CreateFromStream(RwStream* stream) {
  RpClump* clump = Create();
  if (clump == nullptr) {
    stream->SetError("no memory for a clump");
    return nullptr;
  }
  if (!clump->StreamRead(stream)) {
    // Drops the only reference, and with it whatever part of the tree was read; the stream keeps
    // the error for the caller.
    Release(clump);
    return nullptr;
  }
  return clump;
}

RpClump* RpClump::CreateWithSphere(const PVec3& centre, float radius) {
  RpClump* clump = Create();
  RwFrame* root = RwFrame::Create();
  RpAtomic* atomic = RpAtomic::Create();
  if (clump == nullptr || root == nullptr || atomic == nullptr) {
    Release(clump);
    RwFrame::Destroy(root);
    RpAtomic::Destroy(atomic);
    return nullptr;
  }
  SetFrame(clump, root);
  // The atomic has no geometry, so this sphere is the one GetBoundingSphere returns.
  RpAtomic::SetBoundingSphere(atomic, RwSphere{centre, radius});
  // Hangs on the root's shapes and joins the clump, without a frame link of its own.
  RwFrame::AttachShape(root, atomic);
  atomic->SetClump(clump);
  return clump;
}

int RpClump::Release(RpClump* clump) {
  if (clump != nullptr) {
    clump->RwObject::Release();
  }
  return 1;
}

// Copies the frame tree only, not the clump's own object data. When the frame copy fails the
// result is a clump without a root, which StreamWrite refuses.
RpClump* RpClump::Clone(const RpClump* clump) {
  RpClump* copy = Create();
  if (copy == nullptr) {
    return nullptr;
  }
  if (clump->m_root != nullptr) {
    RwFrame* root = RwFrame::Clone(clump->m_root);
    if (root != nullptr) {
      SetFrame(copy, root);
    }
  }
  return copy;
}

void RpClump::SetFrame(RpClump* clump, RwFrame* frame) {
  if (frame == clump->m_root) {
    return;
  }
  if (frame != nullptr) {
    frame->AddRef();
  }
  if (clump->m_root != nullptr) {
    clump->m_root->Release();
  }
  clump->m_root = frame;
  // A frame that already belongs to a clump keeps that link, even when it becomes the root here.
  if (frame != nullptr && RwFrame::GetClump(frame) == nullptr) {
    RwFrame::SetClump(frame, clump);
  }
}

void RpClump::ForAllAtomics(RpClump* clump, RpAtomic::Callback callback, void* data) {
  // The count is read again each round, so the loop stays in range when a callback changes the
  // list. A callback that removes its atomic makes the loop skip another one.
  for (int i = 0; i < clump->m_atomics.GetCount(); ++i) {
    RpAtomic* atomic = clump->m_atomics[i];
    if (callback(atomic, data) != atomic) {
      return;
    }
  }
}

int RpClump::AddAtomic(RpClump* clump, RpAtomic* atomic) {
  // The search keeps the list free of duplicates, so an atomic may be added again without harm.
  const int index = clump->m_atomics.IndexOf(atomic);
  if (index >= 0) {
    return index;
  }
  clump->m_atomics.Add(atomic);
  return clump->m_atomics.GetCount() - 1;
}

void RpClump::RemoveAtomic(RpClump* clump, RpAtomic* atomic) { clump->m_atomics.Remove(atomic); }

bool RpClump::HasSkinnedAtomic(const RpClump* clump) {
  for (int i = 0; i < clump->m_atomics.GetCount(); ++i) {
    const RpGeometry* geometry = RpAtomic::GetGeometry(clump->m_atomics[i]);
    if (geometry != nullptr && geometry->GetSkin() != nullptr) {
      return true;
    }
  }
  return false;
}

void* RpClump::GetUserNode(const RpClump* clump) {
  if (clump->m_root == nullptr) {
    return nullptr;
  }
  // The root's own node comes first; the recursive search runs only when it has none.
  if (void* node = RwFrame::GetFirstAtomicNode(clump->m_root)) {
    return node;
  }
  return RwFrame::GetFirstAtomicNodeRecursive(clump->m_root);
}

bool RpClump::StreamWrite(RwStream* stream) const {
  // The record has no mark for a missing root, and StreamRead expects a frame right after the
  // object header.
  if (m_root == nullptr) {
    stream->SetError("a clump without a root frame");
    return false;
  }
  return RwObject::StreamWrite(stream) && m_root->StreamWrite(stream);
}

bool RpClump::StreamRead(RwStream* stream) {
  if (!RwObject::StreamRead(stream)) {
    return false;
  }
  RwFrame* frame = RwFrame::Create();
  if (frame == nullptr) {
    stream->SetError("no memory for a frame");
    return false;
  }
  // A temporary reference holds the frame while it is read; SetFrame takes the clump's own before
  // this one is released.
  frame->AddRef();
  // Set before the read, so the root already leads to this clump while its tree is being filled.
  RwFrame::SetClump(frame, this);
  const bool ok = frame->StreamRead(stream);
  // Done even when the read failed, so the partial tree belongs to the clump and is released with
  // it.
  SetFrame(this, frame);
  frame->Release();
  // Restores the link in case it was lost since it was first set.
  if (RwFrame::GetClump(frame) == nullptr) {
    RwFrame::SetClump(frame, this);
  }
  return ok;
}

int32_t RpClump::StreamSize() const {
  return RwObject::StreamSize() + (m_root != nullptr ? m_root->StreamSize() : 0);
}

bool RpClumpStreamWrite(const RpClump* clump, RwStream* stream) {
  return clump->StreamWrite(stream);
}

int32_t RpClumpStreamSize(const RpClump* clump) { return clump->StreamSize(); }
