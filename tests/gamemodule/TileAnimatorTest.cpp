// The tile animator: its tile stepping, the texture rectangle, the display time and a sheet
// without tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/PNodeFactory.h"
#include "gamemodule/PTileAnimator.h"
#include "gfx/shapes/PShapePlane.h"
#include "registry/RegisterTypes.h"
#include "render/rw/RwTexDictionary.h"
#include "render/rw/RwTexture.h"
#include "render/stream/PStream.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// Puts a tile animator and the plane it animates into one group, feeds it frame times by hand and
// checks the tile index, texture rectangle, visibility and state that result. SetUp builds the
// scene, a test then sets the animator's fields, and Start comes last because its InitOnce call
// works from those fields. Tests with a table of cases call TearDown and SetUp themselves, so each
// case begins with a new animator and plane in the same group. The last test leaves the animation
// aside and sends an animator through a memory stream.
constexpr float kTick = 0.6f;  // above the default update time of 0.5 s

class TileAnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initialiser runs once per process, so the types are registered a single time
    // although SetUp runs for each test and again for each table case.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    // The current dictionary is created once and left in place by TearDown, so later tests find it
    // and add their own sheet to it.
    if (RwTexDictionary::GetCurrent() == nullptr) {
      RwTexDictionary::SetCurrent(RwTexDictionary::Create());
    }
    RwTexture* sheet = RwTexture::Create();
    sheet->SetName("crowdSheet");
    RwTexDictionary::AddTexture(RwTexDictionary::GetCurrent(), sheet);
    // Given up only after the dictionary has the texture, because Start still needs to find it by
    // name.
    RwTexture::Release(sheet);
    m_object = PObject::CreateNamed("crowd");
    m_object->CreateFrame();
    m_plane = CreatePShapePlane("crowdShape");
    m_object->SetShape(m_plane);
    m_group.AddChild(m_object);
    m_animator = PTileAnimator::CreateNamed("crowdAnimator");
    // This is the name of the object in the group, not of its shape, which is called "crowdShape".
    m_animator->m_shapePlaneName = "crowd";
    m_group.AddChild(m_animator);
  }
  // Both leave the group as they go.
  void TearDown() override {
    delete m_animator;
    delete m_object;
  }
  // A textured sheet of x by y tiles, initialised.
  void Start(int x, int y, bool pingPong = false) {
    m_animator->m_numXTiles = x;
    m_animator->m_numYTiles = y;
    m_animator->m_pingPong = pingPong ? 1 : 0;
    m_plane->SetTextureName("crowdSheet");
    // A failed ASSERT returns from Start only: InitOnce is skipped, but the calling test carries
    // on.
    ASSERT_STREQ(m_plane->GetTextureName(), "crowdSheet");
    m_animator->InitOnce(&m_group);
  }
  // Returns the index before the first move and after each one, so Tiles(6) gives seven entries.
  std::vector<int> Tiles(int frames, float dt = kTick) {
    std::vector<int> seen{m_animator->GetTileIndex()};
    for (int i = 0; i < frames; ++i) {
      m_animator->FrameMove(dt);
      seen.push_back(m_animator->GetTileIndex());
    }
    return seen;
  }

  PGroup m_group;
  PObject* m_object = nullptr;
  PShapePlane* m_plane = nullptr;
  PTileAnimator* m_animator = nullptr;
};

TEST_F(TileAnimatorTest, SheetsStepForwardWrapOrTurnAtTheEnds) {
  struct Case {
    int x, y;
    bool pingPong;
    std::vector<int> tiles;
  };
  // Three tiles with ping-pong give 0 1 2 1 0: an end tile is shown once per turn, not twice.
  // Without it, 2 is followed by 0. With two tiles both modes give the same sequence, and a single
  // tile stays at 0.
  const Case cases[] = {
      {3, 1, true, {0, 1, 2, 1, 0, 1, 2}}, {3, 1, false, {0, 1, 2, 0, 1, 2, 0}},
      {2, 1, true, {0, 1, 0, 1, 0, 1, 0}}, {2, 1, false, {0, 1, 0, 1, 0, 1, 0}},
      {1, 1, true, {0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Start(c.x, c.y, c.pingPong);
    ASSERT_EQ(m_animator->GetStateIndex(), PTileAnimator::ACTIVE);
    EXPECT_EQ(Tiles(6), c.tiles) << c.x << " tiles, ping-pong " << c.pingPong;
  }
}

// The waiting time goes 0.5 (no step), 0.9 (step, back to 0), 0.4 (no step), 0.6 (step). Had the
// 0.4 s left over from the first step been kept, the third call would have reached 0.8 and stepped
// too early.
TEST_F(TileAnimatorTest, AStepNeedsMoreThanTheUpdateTimeAndDropsTheRemainder) {
  Start(4, 1);
  m_animator->FrameMove(0.5f);
  EXPECT_EQ(m_animator->GetTileIndex(), 0) << "exactly the update time is not enough";
  m_animator->FrameMove(0.4f);
  EXPECT_EQ(m_animator->GetTileIndex(), 1);
  m_animator->FrameMove(0.4f);
  EXPECT_EQ(m_animator->GetTileIndex(), 1) << "the 0.4 s over the first step were dropped";
  m_animator->FrameMove(0.2f);
  EXPECT_EQ(m_animator->GetTileIndex(), 2);
}

TEST_F(TileAnimatorTest, TheRectangleInsetsTheTileAndRepeatsThePeopleAcrossThePlane) {
  m_animator->m_peopleCount = 2;
  m_animator->m_peopleWidth = 1.0f;
  // The box is 6 wide and has to be set before Start, since the rectangle is checked straight
  // after it.
  m_plane->GetLocalBoundingBox()->Set(PVec3{-3.0f, -1.0f, 0.0f}, PVec3{3.0f, 1.0f, 0.0f});
  Start(4, 2);
  // The offset is only known to be 0 or 1, so the expected edges are computed from it. An offset
  // of 1 gives u = 0.25, a left edge of 0.76 and a right edge of 1.49.
  const int offset = m_animator->GetTileOffset();
  EXPECT_GE(offset, 0);
  EXPECT_LT(offset, 2);
  EXPECT_EQ(m_plane->GetUseDiffuseMaterial(), 1);
  // Tile 0: row 0, column = offset; 6 m of 1 m people in 2 per tile repeat 3 times.
  const float u = 0.25f * float(offset);
  EXPECT_NEAR(m_plane->uLeft, 3.0f * u + 0.01f, 1e-5f);
  EXPECT_NEAR(m_plane->uRight, 3.0f * (u + 0.25f) - 0.01f, 1e-5f);
  EXPECT_NEAR(m_plane->vTop, 0.01f, 1e-6f);
  EXPECT_NEAR(m_plane->vBottom, 0.51f, 1e-6f) << "the far v edge moves out with the near one";
  m_animator->FrameMove(kTick);
  // Tile 1: row 1 mod 2 = 1, column = offset + 1 - 4.
  EXPECT_NEAR(m_plane->vTop, 0.51f, 1e-6f);
  // The column is negative here, and so is the edge: an offset of 1 gives 0.75 * -2 + 0.01 =
  // -1.49.
  EXPECT_NEAR(m_plane->uLeft, 3.0f * 0.25f * float(offset - 3) + 0.01f, 1e-5f);
}

TEST_F(TileAnimatorTest, DisplayTimeRunsOutIntoInactiveWhichClearsAndHidesThePlane) {
  m_animator->m_displayTime = 3.0f;
  Start(2, 1);
  EXPECT_EQ(m_animator->GetStateIndex(), -1) << "with a display time it waits to be started";
  m_animator->SetStateIndex(PTileAnimator::ACTIVE);
  EXPECT_EQ(m_plane->GetVisible(), 1);
  // 0.75 is exact in binary, so four frames add up to exactly 3 s and the limit is tested without
  // rounding error. The fifth frame reaches 3.75 s.
  for (int i = 0; i < 4; ++i) {
    m_animator->FrameMove(0.75f);
  }
  EXPECT_EQ(m_animator->GetStateIndex(), PTileAnimator::ACTIVE) << "3 s is not past 3 s";
  m_animator->FrameMove(0.75f);
  EXPECT_EQ(m_animator->GetStateIndex(), PTileAnimator::INACTIVE);
  EXPECT_STREQ(m_plane->GetTextureName(), "");
  EXPECT_EQ(m_plane->GetVisible(), 0);
  EXPECT_EQ(m_animator->GetTileIndex(), 0);
  // Back to ACTIVE the plane has no texture: it is shown but stands still.
  m_animator->SetStateIndex(PTileAnimator::ACTIVE);
  EXPECT_EQ(Tiles(3), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(TileAnimatorTest, ASheetWithoutTilesOrAPlaneStaysInactive) {
  struct Case {
    int x, y;
    const char* plane;
  };
  // No columns, no rows, a negative count, and a valid sheet whose plane name matches no object in
  // the group.
  const Case cases[] = {{0, 3, "crowd"}, {3, 0, "crowd"}, {-2, 2, "crowd"}, {3, 1, "nothing"}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    m_animator->m_shapePlaneName = c.plane;
    Start(c.x, c.y);
    EXPECT_FALSE(m_animator->GetActive()) << c.x << " x " << c.y << " " << c.plane;
    EXPECT_NE(m_animator->GetStateIndex(), PTileAnimator::ACTIVE);
    // A script that starts it anyway finds nothing to show: nothing divides by zero.
    const float left = m_plane->uLeft;
    m_animator->SetStateIndex(PTileAnimator::ACTIVE);
    EXPECT_EQ(m_animator->GetStateIndex(), PTileAnimator::INACTIVE);
    // Called directly, past FrameMove, so both methods have to cope with the missing tiles or
    // plane themselves.
    m_animator->Step(kTick);
    m_animator->SetTextureRect(1);
    EXPECT_EQ(m_plane->uLeft, left) << "no rectangle";
  }
}

TEST_F(TileAnimatorTest, TheBlockHoldsTheNameAndTwelveNumbers) {
  m_animator->m_shapePlaneName = "crowdPlane";
  m_animator->m_numXTiles = 5;
  m_animator->m_pingPong = 1;
  m_animator->m_updateTime = 0.25f;
  PNodeFactory& factory = *GetNodeFactory();
  PStream out;
  out.OpenWriteMemory();
  // 10 is the length of "crowdPlane"; 52 is the part that does not grow with the name.
  EXPECT_EQ(factory.GetAttributesSize(m_animator, &out, PTileAnimator::s_typeId), 10 + 52);
  m_animator->WriteToStream(&out);
  PStream in;
  in.OpenReadMemory(out.GetMemory().data, std::uint32_t(out.GetMemory().size));
  PNode* copy = in.ReadNewNode();
  in.Close();
  // The reader works on this stream's buffer, so it is closed only after reading has ended.
  out.Close();
  ASSERT_NE(copy, nullptr);
  ASSERT_TRUE(copy->IsOfType(PTileAnimator::s_typeId));
  auto* read = static_cast<PTileAnimator*>(copy);
  EXPECT_STREQ(read->m_shapePlaneName.c_str(), "crowdPlane");
  EXPECT_EQ(read->m_numXTiles, 5);
  EXPECT_EQ(read->m_pingPong, 1);
  // Not set above, so this is the default value after the round trip.
  EXPECT_EQ(read->m_playForward, 1);
  EXPECT_FLOAT_EQ(read->m_updateTime, 0.25f);
  EXPECT_EQ(factory.GetAttributeCount(read), 15);
  EXPECT_STREQ(factory.GetAttributeName(read, 14), "DisplayTime");
  EXPECT_STREQ(factory.GetAttributeName(read, 10), "PlayForward");
  delete copy;
}

}  // namespace
