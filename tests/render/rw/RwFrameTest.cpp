/*
 * Builds frame trees and checks their binary records, world matrices, change notices, cloning and
 * attached shapes. Most tests hold a root through Held, and its children live and die with that
 * root. Records go through WriteRecord and ReadRecord in memory, or through a file where the log
 * line must name a path. A written record has to match StreamSize, and damaged ones have to be
 * refused. Hand-built records depend on the field order: body, child flag, child record, then
 * sibling flag.
 */
#include "render/rw/RwFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/device/RenderTestLog.h"
#include "render/rw/RpUserDataArray.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwMemoryStream.h"
#include "render/rw/RwRecordBytes.h"
#include "render/rw/RwShape.h"
#include "support/ScopedPack.h"
#include "support/TestEnv.h"

namespace {

// A shape that counts the frame-changed calls it receives.
class CountingShape : public RwShape {
 public:
  // The kind goes into the object-type word, so this one class can stand for a light or an atomic.
  explicit CountingShape(int kind = kKindLight) { SetObjectTypeWord(kind); }
  void FrameChanged() override { ++changes; }
  int changes = 0;
};

// The position is the last matrix row, so x ends up in m[12].
PMatrix Translation(float x, float y, float z) {
  PMatrix m;
  MatrixIdentity(m);
  m.GetPos() = {x, y, z};
  return m;
}

// A held frame that releases itself.
struct Held {
  // Takes a reference of its own, so a fresh result of Create or Clone can be passed straight in
  // and goes away with the holder.
  explicit Held(RwFrame* f = RwFrame::Create()) : frame(f) { frame->AddRef(); }
  ~Held() { frame->Release(); }
  RwFrame* operator->() const { return frame; }
  RwFrame* frame;
};

// Overwrites four bytes in place, lowest byte first whatever the host order. The caller must have
// made the vector large enough: 77 becomes 4D 00 00 00.
void PutLE(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
  for (int i = 0; i < 4; ++i) {
    // Converted to unsigned before the shift, so that -1 gives four FF bytes.
    bytes[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
  }
}

// A write stream into a vector, for records too large to grow a block kilobyte by kilobyte.
class VectorStream : public RwStream {
 public:
  std::uint32_t Write(const void* buffer, std::uint32_t length) override {
    const auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + length);
    return length;
  }
  std::vector<uint8_t> bytes;
};

}  // namespace

TEST(RwFrame, RecordSizes) {
  Held frame;
  // 12 + 64 + 12 + 4 * 4 = 104 for a frame with no name, user data, shapes or children.
  EXPECT_EQ(WriteRecord(*frame.frame).size(), 104u);  // header 12, matrix, offset, four flags
  EXPECT_EQ(frame->StreamSize(), 104);
  // A name adds just its letters, with no terminator: 4 bytes here.
  frame->SetName("root");
  RwFrame::AddUserDataArray(frame.frame, "scale", RpUserDataArray::kFormatFloat, 3);
  RwFrame::AddChild(frame.frame, RwFrame::Create());
  // + 4 name + user data (17 + 24) + the child's 104.
  EXPECT_EQ(WriteRecord(*frame.frame).size(), size_t(104 + 4 + 41 + 104));
  EXPECT_EQ(frame->StreamSize(), 104 + 4 + 41 + 104);
}

TEST(RwFrame, TreeRoundTripKeepsLinksClumpAndUserData) {
  Held root;
  root->SetName("root");
  RwFrame* a = RwFrame::Create();
  RwFrame* b = RwFrame::Create();
  RwFrame* g = RwFrame::Create();
  a->SetName("a");
  b->SetName("b");
  g->SetName("g");
  // The root gets a and then b, and a gets g. Children keep the order in which they were added,
  // which the sibling checks below rely on.
  RwFrame::AddChild(root.frame, a);
  RwFrame::AddChild(root.frame, b);
  RwFrame::AddChild(a, g);
  RwFrame::Transform(b, Translation(1, 2, 3), 0);
  b->SetOffset({4, 5, 6});
  int index = RwFrame::AddUserDataArray(g, "ids", RpUserDataArray::kFormatInt, 2);
  RpUserDataArray::SetInt(RwFrame::GetUserDataArray(g, index), 1, 77);
  const std::vector<uint8_t> bytes = WriteRecord(*root.frame);
  EXPECT_EQ(int(bytes.size()), root->StreamSize());

  // The clump handed to the root before the read reaches every frame read.
  alignas(8) static char clumpStandIn[8];
  // Only the address matters: the test compares the pointer and never looks behind it.
  auto* clump = reinterpret_cast<RpClump*>(clumpStandIn);
  Held back;
  RwFrame::SetClump(back.frame, clump);
  // The read fills the existing root and creates the frames below it.
  ASSERT_TRUE(ReadRecord(*back.frame, bytes));
  EXPECT_STREQ(back->GetName(), "root");
  RwFrame* ra = back->GetChild();
  ASSERT_NE(ra, nullptr);
  RwFrame* rb = ra->GetNextSibling();
  ASSERT_NE(rb, nullptr);
  RwFrame* rg = ra->GetChild();
  ASSERT_NE(rg, nullptr);
  EXPECT_STREQ(ra->GetName(), "a");
  EXPECT_STREQ(rb->GetName(), "b");
  EXPECT_STREQ(rg->GetName(), "g");
  EXPECT_EQ(rb->GetNextSibling(), nullptr);
  EXPECT_EQ(rg->GetNextSibling(), nullptr);
  EXPECT_EQ(rg->GetChild(), nullptr);
  EXPECT_EQ(rb->GetChild(), nullptr);
  EXPECT_EQ(back->GetParent(), nullptr);
  EXPECT_EQ(ra->GetParent(), back.frame);
  EXPECT_EQ(rb->GetParent(), back.frame);
  EXPECT_EQ(rg->GetParent(), ra);
  for (RwFrame* f : {back.frame, ra, rb, rg}) {
    EXPECT_EQ(RwFrame::GetClump(f), clump) << f->GetName();
  }
  EXPECT_EQ(std::memcmp(rb->GetModelling().m, b->GetModelling().m, 64), 0);
  EXPECT_EQ(rb->GetOffset().z, 6.0f);
  ASSERT_EQ(RwFrame::GetUserDataArrayCount(rg), 1);
  EXPECT_STREQ(RpUserDataArray::GetName(RwFrame::GetUserDataArray(rg, 0)), "ids");
  EXPECT_EQ(RpUserDataArray::GetInt(RwFrame::GetUserDataArray(rg, 0), 1), 77);
  // Writing the tree again must give the same bytes, which also covers fields not compared one by
  // one.
  EXPECT_EQ(WriteRecord(*back.frame), bytes);
}

TEST(RwFrame, DirtyRootUpdatesTheChainOnce) {
  Held root;
  RwFrame* mid = RwFrame::Create();
  RwFrame* leaf = RwFrame::Create();
  RwFrame::AddChild(root.frame, mid);
  RwFrame::AddChild(mid, leaf);
  CountingShape* shapes[3] = {new CountingShape, new CountingShape, new CountingShape};
  RwFrame* frames[3] = {root.frame, mid, leaf};
  for (int i = 0; i < 3; ++i) {
    // The frame takes a reference to the shape, so the test deletes none of them.
    RwShape::SetFrame(shapes[i], frames[i]);
    RwFrame::Transform(frames[i], Translation(float(i + 1), 0, 0), 0);
  }
  // Asking for the leaf brings the whole chain above it up to date. The counters are cleared only
  // afterwards, so the setup does not count.
  RwFrame::GetWorldMatrix(leaf);
  for (CountingShape* s : shapes) {
    s->changes = 0;
  }
  EXPECT_FALSE(root->IsDirty() || mid->IsDirty() || leaf->IsDirty());

  RwFrame::Transform(root.frame, Translation(10, 0, 0), 1);  // pre-combine: 11 on x
  EXPECT_TRUE(root->IsDirty() && mid->IsDirty() && leaf->IsDirty());
  // The positions add up along the chain: 10 + 1 for the root, then 2 and 3, giving 16.
  EXPECT_FLOAT_EQ(RwFrame::GetWorldMatrix(leaf).m[12], 11.0f + 2.0f + 3.0f);
  for (CountingShape* s : shapes) {
    // One request for the leaf notifies the shape on each level exactly once.
    EXPECT_EQ(s->changes, 1);
  }
  RwFrame::GetWorldMatrix(leaf);
  EXPECT_EQ(shapes[2]->changes, 1);  // clean: no recomputation

  // A dirty frame transformed again changes its matrix and no flag.
  RwFrame::SetDirty(mid, 1);
  // Cleared by hand under a dirty parent. If Transform walked down from a frame that is already
  // dirty, it would set this flag again.
  RwFrame::SetDirty(leaf, 0);
  RwFrame::Transform(mid, Translation(5, 0, 0), 0);
  EXPECT_FALSE(leaf->IsDirty());
  // Not following the parent: the world matrix is the modelling matrix.
  leaf->SetFollowParent(0);
  // Marked dirty so that the matrix is computed anew; otherwise the cached one could be returned.
  // The result is the leaf's own 3, without its parents' positions.
  RwFrame::SetDirty(leaf, 1);
  EXPECT_FLOAT_EQ(RwFrame::GetWorldMatrix(leaf).m[12], 3.0f);

  // Row vectors: a child's position turns with its parent's rotation.
  Held parent;
  RwFrame* child = RwFrame::Create();
  RwFrame::AddChild(parent.frame, child);
  PMatrix turn;
  RwMatrixRotate(&turn, {0, 1, 0}, 90.0f, 0);
  RwFrame::Transform(parent.frame, turn, 0);
  RwFrame::Transform(child, Translation(1, 0, 0), 0);
  const PMatrix& world = RwFrame::GetWorldMatrix(child);
  // The child sits at x = 1, so its world position is row 0 of the parent's rotation.
  EXPECT_NEAR(world.m[12], turn.m[0], 1e-5f);
  EXPECT_NEAR(world.m[14], turn.m[2], 1e-5f);
  EXPECT_NEAR(std::fabs(world.m[14]), 1.0f, 1e-5f);
}

TEST(RwFrame, ChildrenCloneAndShapes) {
  Held root;
  RwFrame* kids[3];
  for (RwFrame*& kid : kids) {
    kid = RwFrame::Create();
    RwFrame::AddChild(root.frame, kid);
  }
  // A second level, used below to tell the direct search from the recursive one and to give the
  // clone a child.
  RwFrame::AddChild(kids[1], RwFrame::Create());
  int calls = 0;
  struct Walk {
    int* calls;
    RwFrame* stopAt;
  } walk{&calls, kids[1]};
  RwFrame::ForAllChildren(
      root.frame,
      [](RwFrame* f, void* data) -> RwFrame* {
        // The callback captures nothing, so the counter and the stop frame arrive through the data
        // pointer.
        auto* w = static_cast<Walk*>(data);
        ++*w->calls;
        return f == w->stopAt ? nullptr : f;
      },
      &walk);
  // Returning null ends the walk: the first two children are visited and the third is not.
  EXPECT_EQ(calls, 2);

  auto* atomic = new CountingShape(RwShape::kKindAtomic);
  int node = 0;
  atomic->SetUserData(&node);
  RwShape::SetFrame(atomic, kids[1]->GetChild());
  // The atomic hangs two levels below the root, so only the recursive search finds it. What it
  // returns is the shape's user data, not the shape.
  EXPECT_EQ(RwFrame::GetFirstAtomicNode(root.frame), nullptr);
  EXPECT_EQ(RwFrame::GetFirstAtomicNodeRecursive(root.frame), &node);
  RwFrame::AddUserDataArray(kids[1], "scale", RpUserDataArray::kFormatFloat, 1);

  Held copy(RwFrame::Clone(kids[1]));
  EXPECT_EQ(copy->GetNextSibling(), nullptr);  // siblings are not cloned
  ASSERT_NE(copy->GetChild(), nullptr);
  EXPECT_EQ(copy->GetChild()->GetParent(), copy.frame);
  EXPECT_EQ(copy->GetChild()->GetShapes().GetCount(), 1);
  // The same pointer: a clone shares its user-data arrays with the original, so a change through
  // one shows in the other.
  EXPECT_EQ(RwFrame::GetUserDataArray(copy.frame, 0), RwFrame::GetUserDataArray(kids[1], 0));

  RwShape::SetFrame(atomic, nullptr);  // detached: the frame's reference goes
  EXPECT_EQ(kids[1]->GetChild()->GetShapes().GetCount(), 0);
  // The copy is still alive here, so a count of zero also shows that the clone holds no reference
  // to this atomic.
  EXPECT_EQ(atomic->GetRefCount(), 0);
  // No frame holds it any more, so the test has to free it.
  delete atomic;
}

// Long sibling chains and deep trees read, measure, write and release without recursion.
class RwFrameFileTest : public testenv::PackFolderTest {};

namespace {

// One unnamed frame's fields up to the child flag: header, identity, zero offset, no user
// data, no shapes.
void AppendFrameBody(std::vector<uint8_t>& bytes) {
  // With the matrix and the five words after it this makes 24 words, or 96 bytes. The caller adds
  // the child flag and, after any child record, the sibling flag.
  std::vector<int32_t> words = {0, -1, 0};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (float f : identity) {
    int32_t bits;
    // Copies the bit pattern, so the float is stored as it is and not converted to an integer.
    std::memcpy(&bits, &f, 4);
    words.push_back(bits);
  }
  // Three words of offset, then the user-data flag and the shape count.
  words.insert(words.end(), {0, 0, 0, 0, 0});
  for (int32_t w : words) {
    size_t at = bytes.size();
    bytes.resize(at + 4);
    PutLE(bytes, at, w);
  }
}

void AppendWord(std::vector<uint8_t>& bytes, int32_t w) {
  size_t at = bytes.size();
  // PutLE writes in place, so the room has to exist first.
  bytes.resize(at + 4);
  PutLE(bytes, at, w);
}

}  // namespace

TEST(RwFrame, HundredThousandSiblingsAndLevels) {
  // Large enough that one nested call per frame would be likely to exhaust the stack.
  constexpr int kCount = 100000;
  for (bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "levels" : "siblings");
    // A root whose child starts a chain of kCount frames: siblings, or each the child of the
    // one before.
    std::vector<uint8_t> bytes;
    AppendFrameBody(bytes);
    AppendWord(bytes, 1);
    for (int i = 0; i < kCount; ++i) {
      AppendFrameBody(bytes);
      if (deep) {
        // A nested frame is still open at this point: its child's record comes before its own
        // sibling flag, so only the child flag is written here.
        AppendWord(bytes, i + 1 < kCount ? 1 : 0);
      } else {
        AppendWord(bytes, 0);
        // A sibling has no children, so its record ends at once, and the flag tells whether
        // another follows.
        AppendWord(bytes, i + 1 < kCount ? 1 : 0);
      }
    }
    // Nested frames all end together, kCount of them plus the root. In the sibling case the chain
    // has written its own flags and only the root's is left.
    for (int i = 0; i < (deep ? kCount + 1 : 1); ++i) {
      AppendWord(bytes, 0);  // the sibling flags of every level that ends
    }
    Held root;
    RwMemoryBlock block{bytes.data(), uint32_t(bytes.size())};
    RwStream* in = RwStream::Open(RwStream::kKindMemory, RwStream::kModeRead, &block);
    ASSERT_TRUE(root->StreamRead(in));
    // Nothing left over means the reader took exactly the flags that were written.
    EXPECT_EQ(in->BytesLeft(), 0u);
    RwStream::Close(in);
    int count = 0;
    RwFrame* last = nullptr;
    for (RwFrame* fr = root->GetChild(); fr != nullptr;
         fr = deep ? fr->GetChild() : fr->GetNextSibling()) {
      // In the deep case the parent is the frame before, or the root for the first one. Siblings
      // all have the root as parent.
      EXPECT_EQ(fr->GetParent(), deep ? last ? last : root.frame : root.frame);
      last = fr;
      ++count;
      // Ends the loop if the links form a ring, so the test fails instead of hanging.
      if (count > kCount) {
        break;
      }
    }
    EXPECT_EQ(count, kCount);
    EXPECT_EQ(root->StreamSize(), int(bytes.size()));

    VectorStream out;
    ASSERT_TRUE(root->StreamWrite(&out));
    EXPECT_EQ(out.bytes, bytes);
    // Cloning must cope with the same length and depth, and so must the releases when the holders
    // go out of scope.
    Held clone(RwFrame::Clone(root.frame));
    EXPECT_EQ(clone->StreamSize(), int(bytes.size()));
  }
}

TEST_F(RwFrameFileTest, WriterStoresOnlyAtomics) {
  ScopedTestLog log(m_dir);
  Held frame;
  frame->SetName("lamp");
  auto* light = new CountingShape(RwShape::kKindLight);
  light->SetName("sun");
  RwShape::SetFrame(light, frame.frame);
  std::vector<uint8_t> bytes = WriteRecord(*frame.frame);
  EXPECT_EQ(int(bytes.size()), frame->StreamSize());
  // 104 plus the 4 letters of the name.
  EXPECT_EQ(bytes.size(), 108u);  // the light is left out
  EXPECT_TRUE(log.Holds("shape 'sun' of kind 3 is not stored"));
  Held back;
  // The stored shape count must leave out the skipped light too, or the reader would look for a
  // record that is not there.
  EXPECT_TRUE(ReadRecord(*back.frame, bytes));
  EXPECT_EQ(back->GetShapes().GetCount(), 0);

  // An atomic is stored with its object-type word; a word of another kind cannot be read (no
  // reader could skip its record).
  auto* atomic = new CountingShape(RwShape::kKindAtomic);
  RwShape::SetFrame(atomic, frame.frame);
  bytes = WriteRecord(*frame.frame);
  // The atomic adds 16 bytes, the first four being its object-type word.
  EXPECT_EQ(bytes.size(), 108u + 16u);
  // A 96-byte body up to the shape count plus 4 letters of name puts the type word at 100. Its
  // lowest byte comes first, so changing one byte changes the kind.
  ASSERT_EQ(bytes[100], RwShape::kKindAtomic);
  bytes[100] = RwShape::kKindCamera;
  const std::string path = Path("atomic.dfx");
  packtest::WriteText(path, std::string(bytes.begin(), bytes.end()));
  // Read from a file, because the message expected below starts with the path.
  RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
  ASSERT_NE(in, nullptr);
  Held refused;
  EXPECT_FALSE(refused->StreamRead(in));
  RwStream::Close(in);
  EXPECT_TRUE(log.Holds(path + ": frame 'lamp' holds a shape of kind 4 that cannot be read"));
}

TEST_F(RwFrameFileTest, CutAndLyingRecordsAreRefused) {
  ScopedTestLog log(m_dir);
  Held root;
  RwFrame::AddChild(root.frame, RwFrame::Create());
  RwFrame::AddUserDataArray(root->GetChild(), "v", RpUserDataArray::kFormatInt, 4);
  RwFrame::AddUserDataArray(root->GetChild(), "w", 0, 9);
  const std::vector<uint8_t> bytes = WriteRecord(*root.frame);
  // Tries each shorter length, from an empty record to one byte short, so a cut inside any field
  // has to be noticed.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    Held back;
    EXPECT_FALSE(ReadRecord(*back.frame, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)))
        << cut;
  }
  // Counts that claim more than the bytes left: the root's shape count, the child's
  // user-data count.
  const size_t shapeCount = 12 + 64 + 12 + 4;
  // The child starts at 100, after the root's child flag. Its header, matrix, offset and user-data
  // flag take 92 bytes, then come 13 + 4 bytes of the array named 'v', which puts the count at
  // 209.
  const size_t userCount = 100 + 12 + 64 + 12 + 4 + 13 + 4;
  for (size_t at : {shapeCount, userCount}) {
    // A negative count, one far beyond the few hundred bytes stored, and one that would overflow
    // 32 bits when multiplied by an element size.
    for (int32_t value : {-1, 1 << 20, INT32_MAX}) {
      std::vector<uint8_t> lying = bytes;
      PutLE(lying, at, value);
      const std::string path = Path("lying.dfx");
      packtest::WriteText(path, std::string(lying.begin(), lying.end()));
      RwStream* in = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str());
      ASSERT_NE(in, nullptr);
      Held back;
      // The read has to fail on the count itself, and the log line checked at the end gives that
      // reason.
      EXPECT_FALSE(back->StreamRead(in)) << at << " " << value;
      RwStream::Close(in);
    }
  }
  EXPECT_TRUE(log.Holds(Path("lying.dfx") + ": stored length or count runs past the end"));
}
