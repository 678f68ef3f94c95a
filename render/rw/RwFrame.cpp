/*
 * Keeps a tree of transform nodes: it links and releases frames, works out their world matrices,
 * copies them and streams them. A change to a modelling matrix only marks the frame and its
 * descendants dirty; GetWorldMatrix later updates the dirty frames from the top down and tells
 * their shapes. A child or sibling link holds a counted reference, while the parent link is a
 * plain pointer. Tree walks use explicit work lists in place of recursion. OwnSize, WriteOwn and
 * ReadOwn must agree on one record layout, as must StreamSize, StreamWrite and StreamRead on the
 * flags around it.
 */
#include "render/rw/RwFrame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/CLogFile.h"
#include "core/PFiniteValues.h"
#include "core/MemMgr/MemMgr.h"
#include "core/PString.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RpClump.h"
#include "render/rw/RwShape.h"
#include "render/rw/RwStream.h"

namespace {

bool WriteFloats(RwStream* stream, const float* values, int count) {
  bool ok = true;
  for (int i = 0; ok && i < count; ++i) {
    std::int32_t bits;
    std::memcpy(&bits, &values[i], 4);
    ok = stream->WriteInt32(bits);
  }
  return ok;
}

// count floats (16 at most) of the record for attribute into values; when one is not a finite
// number they are refused and values keep what they held. False when the bytes are not there.
bool ReadFloats(RwStream* stream, const char* attribute, float* values, int count) {
  float read[16];
  for (int i = 0; i < count; ++i) {
    std::int32_t bits = stream->ReadInt32();
    std::memcpy(&read[i], &bits, 4);
  }
  // The error is tested once after the loop, before values is touched. Refused numbers still
  // return true, because their bytes were read and the stream is in step for the next field.
  if (stream->HasError()) {
    return false;
  }
  if (FiniteOrRefused(stream->LogName(), attribute, read, std::size_t(count))) {
    std::memcpy(values, read, 4 * std::size_t(count));
  }
  return true;
}

// The offset read as one array of three floats, then stored member by member.
bool ReadOffset(RwStream* stream, PVec3* offset) {
  // Starts from the present offset, so that refused numbers leave it unchanged when the array is
  // stored back.
  float values[3] = {offset->x, offset->y, offset->z};
  if (!ReadFloats(stream, "frame offset", values, 3)) {
    return false;
  }
  offset->x = values[0];
  offset->y = values[1];
  offset->z = values[2];
  return true;
}

bool StoresShape(const RwShape* shape) { return shape->GetType() == RwShape::kKindAtomic; }

}  // namespace

void RwFrame::ReleaseFrames(RwFrame* first, RwFrame* second) {
  // A last-in first-out work list: a short one stays on the stack, a longer one goes on in
  // the vector, whose top is the list's top.
  constexpr int kInline = 32;
  RwFrame* near[kInline];
  int count = 0;
  std::vector<RwFrame*> more;
  auto push = [&](RwFrame* frame) {
    if (count < kInline) {
      near[count++] = frame;
    } else {
      more.push_back(frame);
    }
  };
  for (RwFrame* frame : {first, second}) {
    if (frame != nullptr) {
      push(frame);
    }
  }
  // Frames are taken from more first, so near stays full for as long as more holds anything, and
  // count alone tells whether work is left.
  while (count > 0) {
    RwFrame* frame;
    if (!more.empty()) {
      frame = more.back();
      more.pop_back();
    } else {
      frame = near[--count];
    }
    // A count of 1 means the Release below is the last one. The links, with the references they
    // hold, move to the list first, or the destructor would have to follow them itself. A frame
    // that someone else still holds keeps its subtree.
    if (frame->GetRefCount() <= 1) {
      for (RwFrame** link : {&frame->m_child, &frame->m_sibling}) {
        if (*link != nullptr) {
          push(*link);
          *link = nullptr;
        }
      }
    }
    frame->Release();
  }
}

void RwFrame::ReplaceLink(RwFrame*& link, RwFrame* frame) {
  // Counted before the old frame is released, so putting the same frame back into its link cannot
  // delete it. frame must not be null.
  frame->AddRef();
  RwFrame* old = link;
  link = frame;
  ReleaseFrames(old, nullptr);
}

RwFrame::RwFrame() = default;

RwFrame::~RwFrame() {
  for (int i = 0; i < m_shapes.GetCount(); ++i) {
    RwShape* shape = m_shapes[i];
    // The shape's pointer to its frame must be cleared here: a shape held elsewhere outlives the
    // frame and would keep a dangling pointer.
    if (shape->m_frame == this) {
      shape->m_frame = nullptr;
    }
    shape->Release();
  }
  RwFrame* child = m_child;
  RwFrame* sibling = m_sibling;
  m_child = nullptr;
  m_sibling = nullptr;
  ReleaseFrames(child, sibling);
  RpUserDataArray::ReleaseChain(m_userData);
}

void* RwFrame::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return PHeapBlockCache<sizeof(RwFrame)>::AllocSized(size, true);
}

void RwFrame::operator delete(void* block, std::size_t size) noexcept {
  PHeapBlockCache<sizeof(RwFrame)>::FreeSized(block, size);
}

RwFrame* RwFrame::Create() { return new (std::nothrow) RwFrame(); }

int RwFrame::Destroy(RwFrame* frame) {
  if (frame != nullptr && frame->GetRefCount() == 0) {
    delete frame;
  }
  return 1;
}

void RwFrame::AddChild(RwFrame* parent, RwFrame* child) {
  // The parent's own reference on the child. The child must not be in another tree, as nothing
  // here unlinks it from an earlier parent.
  child->AddRef();
  if (parent->m_child == nullptr) {
    parent->m_child = child;
  } else {
    RwFrame* last = parent->m_child;
    while (last->m_sibling != nullptr) {
      last = last->m_sibling;
    }
    last->m_sibling = child;
  }
  child->m_parent = parent;
  if (parent->m_clump != nullptr) {
    // The child's subtree only: its own siblings are the parent's other children.
    RwFrame* sibling = child->m_sibling;
    child->m_sibling = nullptr;
    SetClump(child, parent->m_clump);
    child->m_sibling = sibling;
  }
}

const PMatrix& RwFrame::GetWorldMatrix(RwFrame* frame) {
  if (!frame->m_dirty) {
    return frame->m_world;
  }
  // The dirty frames up to the first clean ancestor (or the root), updated from the top.
  std::vector<RwFrame*> chain;
  // With root R, child A and grandchild B all dirty and following their parents, a call for B
  // collects B, A, R and updates R, A, B, since each world matrix needs its parent's finished one.
  // A frame that does not follow its parent ends the climb. Other dirty branches are left until
  // asked for.
  for (RwFrame* f = frame;; f = f->m_parent) {
    chain.push_back(f);
    if (f->m_parent == nullptr || !f->m_followParent || !f->m_parent->m_dirty) {
      break;
    }
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    RwFrame* f = *it;
    if (f->m_parent != nullptr && f->m_followParent) {
      MatrixMultiply4x4(f->m_parent->m_world, f->m_modelling, f->m_world);  // modelling x parent
    } else {
      f->m_world = f->m_modelling;
    }
    // Cleared before the shapes are told, so that a shape asking for the world matrix in
    // FrameChanged gets the cached one and starts no second update.
    f->m_dirty = 0;
    f->NotifyShapes();
  }
  return frame->m_world;
}

void RwFrame::SetDirty(RwFrame* frame, std::int32_t value) {
  if (frame->m_dirty == value) {
    return;
  }
  frame->m_dirty = value;
  if (value == 0) {
    return;
  }
  // A frame that is dirty already stops the descent: its subtree is dirty too.
  std::vector<RwFrame*> work;
  for (RwFrame* c = frame->m_child; c != nullptr; c = c->m_sibling) {
    work.push_back(c);
  }
  while (!work.empty()) {
    RwFrame* f = work.back();
    work.pop_back();
    if (f->m_dirty == 1) {
      continue;
    }
    f->m_dirty = 1;
    for (RwFrame* c = f->m_child; c != nullptr; c = c->m_sibling) {
      work.push_back(c);
    }
  }
}

void RwFrame::MarkDirty() {
  if (!m_dirty) {
    SetDirty(this, 1);
  }
}

void RwFrame::NotifyShapes() {
  for (int i = 0; i < m_shapes.GetCount(); ++i) {
    m_shapes[i]->FrameChanged();
  }
}

void RwFrame::Transform(RwFrame* frame, const PMatrix& matrix, int mode) {
  if (mode == 0) {
    frame->m_modelling = matrix;
  } else if (mode == 1) {
    // A copy is needed because m_modelling is also the product's destination.
    PMatrix old = frame->m_modelling;
    MatrixMultiply4x4(old, matrix, frame->m_modelling);  // matrix x old
  }
  frame->MarkDirty();
}

void RwFrame::SetIdentity(RwFrame* frame) {
  MatrixIdentity(frame->m_modelling);
  frame->MarkDirty();
}

void RwFrame::OrthoNormalize(RwFrame* frame) {
  float* m = frame->m_modelling.m;
  // Each row is divided by its own length, so (0, 3, 4) becomes (0, 0.6, 0.8); the angles between
  // the rows stay as they are. A row of zero length is left alone to avoid dividing by zero.
  for (int row = 0; row < 3; ++row) {
    PVec3& axis = *reinterpret_cast<PVec3*>(&m[row * 4]);
    float length = Vec3Length(axis);
    if (length > 0.0f) {
      axis = {axis.x / length, axis.y / length, axis.z / length};
    }
  }
  m[3] = m[7] = m[11] = 0.0f;
  m[15] = 1.0f;
  frame->MarkDirty();
}

void RwFrame::UpdateObjects(RwFrame* frame) {
  // This frame's shapes are told even when it was dirty already. Shapes on descendant frames are
  // not told here; they hear of the change when GetWorldMatrix updates their frame.
  frame->MarkDirty();
  frame->NotifyShapes();
}

void RwFrame::SetClump(RwFrame* frame, RpClump* clump) {
  std::vector<RwFrame*> work{frame};
  while (!work.empty()) {
    RwFrame* f = work.back();
    work.pop_back();
    f->m_clump = clump;
    for (int i = 0; i < f->m_shapes.GetCount(); ++i) {
      f->m_shapes[i]->SetClump(clump);
    }
    // The starting frame's siblings are followed as well, which is why AddChild cuts the child's
    // sibling link around its call. The child is pushed last and so handled first.
    for (RwFrame* link : {f->m_sibling, f->m_child}) {
      if (link != nullptr) {
        work.push_back(link);
      }
    }
  }
}

void RwFrame::AttachShape(RwFrame* frame, RwShape* shape) {
  shape->AddRef();
  frame->m_shapes.Add(shape);
  if (frame->m_clump != nullptr) {
    shape->SetClump(frame->m_clump);
  }
}

void RwFrame::DetachShape(RwFrame* frame, RwShape* shape) {
  // Done before the Release below, which may drop the shape's last reference. That Release depends
  // on Remove, so a shape that was not attached loses no reference.
  shape->SetClump(nullptr);
  if (frame->m_shapes.Remove(shape)) {
    shape->Release();
  }
}

void RwFrame::ForAllObjects(RwFrame* frame, ShapeCallback callback, void* data) {
  for (int i = 0; i < frame->m_shapes.GetCount(); ++i) {
    RwShape* shape = frame->m_shapes[i];
    if (callback(shape, data) != shape) {
      return;
    }
  }
}

void RwFrame::ForAllChildren(RwFrame* frame, FrameCallback callback, void* data) {
  for (RwFrame* c = frame->m_child; c != nullptr;) {
    // Fetched before the call, so the callback may unlink or destroy the child it is given, but
    // not the next one.
    RwFrame* next = c->m_sibling;
    if (callback(c, data) != c) {
      return;
    }
    c = next;
  }
}

int RwFrame::AddUserDataArray(RwFrame* frame, const char* name, std::int32_t format,
                              std::int32_t count) {
  RpUserDataArray* array = RpUserDataArray::Create();
  if (array == nullptr) {
    return -1;
  }
  RpUserDataArray::Init(array, name, format, count);
  return RpUserDataArray::AppendToChain(frame->m_userData, array);
}

int RwFrame::GetUserDataArrayCount(const RwFrame* frame) {
  return RpUserDataArray::ChainCount(frame->m_userData);
}

RpUserDataArray* RwFrame::GetUserDataArray(const RwFrame* frame, int index) {
  return RpUserDataArray::ChainAt(frame->m_userData, index);
}

void* RwFrame::GetFirstAtomicNode(const RwFrame* frame) {
  if (frame->m_shapes.GetCount() > 0 && frame->m_shapes[0]->GetType() == RwShape::kKindAtomic) {
    return frame->m_shapes[0]->GetUserData();
  }
  return nullptr;
}

void* RwFrame::GetFirstAtomicNodeRecursive(const RwFrame* frame) {
  // Depth first, children in order.
  std::vector<const RwFrame*> work{frame};
  while (!work.empty()) {
    const RwFrame* f = work.back();
    work.pop_back();
    if (void* node = GetFirstAtomicNode(f)) {
      return node;
    }
    // Children A, B, C are pushed in that order and the new part is reversed to C, B, A, so that A
    // is popped first and its subtree is searched before B. An atomic with a null user pointer
    // does not end the search.
    size_t mark = work.size();
    for (const RwFrame* c = f->m_child; c != nullptr; c = c->m_sibling) {
      work.push_back(c);
    }
    std::reverse(work.begin() + std::ptrdiff_t(mark), work.end());
  }
  return nullptr;
}

RwFrame* RwFrame::CloneOne(const RwFrame* source) {
  RwFrame* copy = Create();
  if (copy == nullptr) {
    return nullptr;
  }
  source->RwObject::CopyInto(copy);
  copy->SetObjectTypeWord(source->GetObjectTypeWord());
  copy->m_userData = source->m_userData;
  if (copy->m_userData != nullptr) {
    copy->m_userData->AddRef();
  }
  copy->m_modelling = source->m_modelling;
  copy->m_offset = source->m_offset;
  for (int i = 0; i < source->m_shapes.GetCount(); ++i) {
    auto* shape = static_cast<RwShape*>(source->m_shapes[i]->CopyInto(nullptr));
    if (shape != nullptr) {
      RwShape::SetFrame(shape, copy);
    }
  }
  return copy;
}

RwFrame* RwFrame::Clone(const RwFrame* frame) {
  RwFrame* root = CloneOne(frame);
  if (root == nullptr) {
    return nullptr;
  }
  // Breadth first, each source frame's children copied in order under its copy.
  std::vector<std::pair<const RwFrame*, RwFrame*>> work{{frame, root}};
  for (size_t next = 0; next < work.size(); ++next) {
    // Taken by value: the emplace_back below can move the vector's elements, and references into
    // it would then dangle.
    auto [source, copy] = work[next];
    RwFrame* last = nullptr;
    for (const RwFrame* c = source->m_child; c != nullptr; c = c->m_sibling) {
      RwFrame* child = CloneOne(c);
      if (child == nullptr) {
        break;
      }
      child->AddRef();
      child->m_parent = copy;
      (last == nullptr ? copy->m_child : last->m_sibling) = child;
      last = child;
      work.emplace_back(c, child);
    }
  }
  return root;
}

// Records

std::int32_t RwFrame::OwnSize() const {
  // The 64 bytes are the modelling matrix, 12 the offset, then 4 each for the user-data flag and
  // the shape count: 84 bytes after the object header. Every stored shape adds 4 for its type word
  // plus its own record.
  std::int32_t size = RwObject::StreamSize() + 64 + 12 + 4 + 4;
  if (m_userData != nullptr) {
    size += m_userData->StreamSize();
  }
  for (int i = 0; i < m_shapes.GetCount(); ++i) {
    if (StoresShape(m_shapes[i])) {
      size += 4 + m_shapes[i]->StreamSize();
    }
  }
  return size;
}

std::int32_t RwFrame::StreamSize() const {
  std::int32_t size = 0;
  std::vector<const RwFrame*> work{this};
  while (!work.empty()) {
    const RwFrame* f = work.back();
    work.pop_back();
    size += f->OwnSize() + 4 + 4;  // with the child and sibling flags
    for (const RwFrame* link : {f->m_child, f->m_sibling}) {
      if (link != nullptr) {
        work.push_back(link);
      }
    }
  }
  return size;
}

bool RwFrame::WriteOwn(RwStream* stream) const {
  const float offset[3] = {m_offset.x, m_offset.y, m_offset.z};
  bool ok = RwObject::StreamWrite(stream) && WriteFloats(stream, m_modelling.m, 16) &&
            WriteFloats(stream, offset, 3) && stream->WriteInt32(m_userData != nullptr ? 1 : 0);
  if (ok && m_userData != nullptr) {
    ok = m_userData->StreamWrite(stream);
  }
  std::int32_t stored = 0;
  for (int i = 0; i < m_shapes.GetCount(); ++i) {
    const RwShape* shape = m_shapes[i];
    if (StoresShape(shape)) {
      ++stored;
    } else {
      CLogFile::Printf(g_pLogFile, 1,
                       "Rw frame '%s': shape '%s' of kind %d is not stored (frame records hold "
                       "atomics only)",
                       GetName(), shape->GetName(), shape->GetType());
    }
  }
  ok = ok && stream->WriteInt32(stored);
  for (int i = 0; ok && i < m_shapes.GetCount(); ++i) {
    const RwShape* shape = m_shapes[i];
    if (StoresShape(shape)) {
      ok = stream->WriteInt32(shape->GetObjectTypeWord()) && shape->StreamWrite(stream);
    }
  }
  return ok;
}

bool RwFrame::StreamWrite(RwStream* stream) const {
  // For a root with children A and B the stream gets root, 1, A, 0, 1, B, 0, 0, 0: each frame's
  // fields and child flag, with its sibling flag held back until its whole subtree is written.
  // parents holds the frames whose sibling flag is still due.
  std::vector<const RwFrame*> parents;
  const RwFrame* frame = this;
  while (true) {
    if (!frame->WriteOwn(stream) || !stream->WriteInt32(frame->m_child != nullptr ? 1 : 0)) {
      return false;
    }
    if (frame->m_child != nullptr) {
      parents.push_back(frame);
      frame = frame->m_child;
      continue;
    }
    // No child: the sibling flags of this frame and of every parent whose children ended.
    while (true) {
      if (!stream->WriteInt32(frame->m_sibling != nullptr ? 1 : 0)) {
        return false;
      }
      if (frame->m_sibling != nullptr) {
        frame = frame->m_sibling;
        break;
      }
      if (parents.empty()) {
        return true;
      }
      frame = parents.back();
      parents.pop_back();
    }
  }
}

bool RwFrame::ReadOwn(RwStream* stream) {
  if (!RwObject::StreamRead(stream) || !ReadFloats(stream, "frame matrix", m_modelling.m, 16) ||
      !ReadOffset(stream, &m_offset)) {
    return false;
  }
  if (!RpUserDataArray::StreamReadOptionalChain(stream, m_userData)) {
    return false;
  }
  std::int32_t count = 0;
  // A shape takes at least the 4 bytes of its type word, so a count too large for the bytes left
  // is refused before the loop.
  if (!stream->ReadLength(count, 4)) {
    return false;
  }
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t word = stream->ReadInt32();
    if (stream->HasError()) {
      return false;
    }
    if ((word & 0xFF) != RwShape::kKindAtomic) {
      // Model files hold atomics only, and no other shape's record could be skipped.
      PString reason;
      reason.Format("frame '%s' holds a shape of kind %d that cannot be read", GetName(),
                    word & 0xFF);
      stream->SetError(reason.c_str());
      return false;
    }
    RpAtomic* atomic = RpAtomic::Create();
    if (atomic == nullptr) {
      stream->SetError("no memory for an atomic");
      return false;
    }
    atomic->AddRef();
    const bool read = atomic->StreamRead(stream);
    // Attached even when refused, so that the frame tree releases it.
    RwShape::SetFrame(atomic, this);
    atomic->Release();
    if (!read) {
      return false;
    }
  }
  return true;
}

RwFrame* RwFrame::ReadLink(RwStream* stream, RwFrame*& link, RpClump* clump, RwFrame* parent) {
  RwFrame* frame = Create();
  if (frame == nullptr) {
    stream->SetError("no memory for a frame");
    return nullptr;
  }
  // Linked before its record is read, so a read that fails part way leaves the frame owned by the
  // tree and released with it.
  ReplaceLink(link, frame);
  frame->m_clump = clump;  // handed down before the frame reads, for the atomics it holds
  frame->m_parent = parent;
  return frame;
}

bool RwFrame::StreamRead(RwStream* stream) {
  // Takes the flags in the order StreamWrite gives them, and any non-zero flag counts as set. A
  // zero flag leaves an existing link in place, so the tree matches the record only when this
  // frame starts without child and sibling.
  std::vector<RwFrame*> parents;
  RwFrame* frame = this;
  while (true) {
    if (!frame->ReadOwn(stream)) {
      return false;
    }
    std::int32_t hasChild = stream->ReadInt32();
    if (stream->HasError()) {
      return false;
    }
    if (hasChild != 0) {
      RwFrame* child = ReadLink(stream, frame->m_child, frame->m_clump, frame);
      if (child == nullptr) {
        return false;
      }
      parents.push_back(frame);
      frame = child;
      continue;
    }
    while (true) {
      std::int32_t hasSibling = stream->ReadInt32();
      if (stream->HasError()) {
        return false;
      }
      if (hasSibling != 0) {
        frame = ReadLink(stream, frame->m_sibling, frame->m_clump, frame->m_parent);
        if (frame == nullptr) {
          return false;
        }
        break;
      }
      if (parents.empty()) {
        return true;
      }
      // The last child has been read, so the next flag in the stream is the parent's own sibling
      // flag.
      frame = parents.back();
      parents.pop_back();
    }
  }
}
