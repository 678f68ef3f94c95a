/*
 * Checks when a glow draws, how wide and how opaque its quad is, and which value it leaves in the
 * level's lensFlare setting. The drawing tests build a matrix with Facing and hand it to
 * DrawnAlpha, which renders the glow and reads the result back from the RwIm vertex buffer, so no
 * pixels are compared. The fixture's current camera and level are shared state that must exist
 * before a glow is rendered. The last test works on the flare lists alone, without drawing.
 */
#include "scene/render/PGlow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/PMatrix.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/queues/PRenderSettings.h"
#include "registry/RegisterTypes.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCore.h"
#include "render/rw/RwIm.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "scene/query/PCollisionMaster.h"
#include "render/rw/RwWorldFixture.h"

namespace {

// A glow 2 x 2 in size, a current camera at the origin looking down -z, and a level.
class GlowTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    // A function-local static runs its initialiser once per process, so the types are registered a
    // single time however many tests use the fixture.
    static const bool registered = (RegisterAllTypes(), true);
    (void)registered;
    RenderDeviceTest::SetUp();
    ASSERT_EQ(RwEngineStart(), 1);
    m_level = PLevel::Create("glows");
    m_cameraObject = new PObject;
    m_cameraObject->CreateFrame();
    m_camera = PCamera::CreateNamed("cam");
    m_camera->SetOwnerObject(m_cameraObject);
    m_camera->InitForObject(m_cameraObject);
    GetCameraMaster()->SetCurrentCamera(m_camera, 1);
    m_glow = PGlow::CreateNamed("glow");
    // The box is flat and spans -1 to 1, giving half sizes of 1; the widths expected in the tests
    // are multiples of that.
    m_glow->GetLocalBoundingBox()->Set(PVec3{-1, -1, 0}, PVec3{1, 1, 0});
  }
  void TearDown() override {
    // The camera master lets go of the camera before it is deleted, and the engine stops only
    // after the scene objects are gone.
    GetCameraMaster()->Reset();
    delete m_glow;
    m_camera->FinalCleanup();
    delete m_camera;
    delete m_cameraObject;
    delete m_level;
    RwEngineStop();
    RenderDeviceTest::TearDown();
  }

  // The glow's matrix at (0, 0, -10), turned about y so that its facing differs from the
  // direction to the camera by the unit-vector difference d.
  static PMatrix Facing(float d) {
    // Two unit vectors at angle theta are 2 sin(theta / 2) apart, so this inverts that relation.
    // For d = 0.25, theta is about 0.251 radians, or 14.4 degrees. The argument of asin limits d
    // to the range 0 to 2.
    const float theta = 2.0f * std::asin(d / 2.0f);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    PMatrix m;
    MatrixIdentity(m);
    m.m[0] = c;
    m.m[2] = -s;
    // The third row becomes (-s, 0, -c), which lies exactly d away from (0, 0, -1), the direction
    // from the camera to the glow.
    m.m[8] = -s;
    m.m[10] = -c;
    m.m[14] = -10.0f;
    return m;
  }
  // Draws and answers the alpha of the quad, -1 when nothing was drawn.
  int DrawnAlpha(const PMatrix& matrix) {
    // An empty batch sets the vertex count to 0 first. Without it, a glow that draws nothing would
    // report the alpha of the quad left by an earlier call.
    RwIm::Begin3D(nullptr, 0, nullptr, 0);
    m_glow->RenderAt(&matrix, nullptr);
    if (RwIm::GetVertexCount() == 0) {
      return -1;
    }
    return RwIm::GetVertices()[0].colour[3];
  }
  PRenderSettings* Settings() {
    return static_cast<PRenderSettings*>(m_level->GetRenderSettings());
  }

  PLevel* m_level = nullptr;
  PObject* m_cameraObject = nullptr;
  PCamera* m_camera = nullptr;
  PGlow* m_glow = nullptr;
};

TEST_F(GlowTest, ViewAngleFade) {
  m_glow->SetViewAngleX(0.5f);
  m_glow->SetViewAngleY(0.5f);
  struct Case {
    float d;
    int alpha;
  };
  // The fade is 1 - d / 0.5, and alpha is 255 times the fade, cut to an integer: 0.25 gives 127.5
  // and so 127, 0.45 gives 25.5 and so 25. At 0.47 the fade is 0.06 and the quad is already
  // dropped, although the limit of 0.5 is not reached yet.
  const Case cases[] = {{0.0f, 255}, {0.25f, 127}, {0.45f, 25}, {0.47f, -1}, {0.6f, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(DrawnAlpha(Facing(c.d)), c.alpha) << "difference " << c.d;
  }
  // At fade 0.5 the half sizes are halved: the quad spans 1 along the camera's right row.
  DrawnAlpha(Facing(0.25f));
  const RwIm3DVertex* v = RwIm::GetVertices();
  EXPECT_NEAR(v[2].x - v[0].x, 1.0f, 1e-4f);
  EXPECT_EQ(RwIm::GetFlags(), 25u);
}

TEST_F(GlowTest, LensFlaresFollowTheViewCentre) {
  m_glow->SetLensFlares(1);
  m_glow->SetLensFlareScreenBlendStrength(0.4f);
  PMatrix ahead = Facing(0.0f);
  EXPECT_EQ(DrawnAlpha(ahead), 255) << "no flare positions: the halo alone";
  EXPECT_FLOAT_EQ(Settings()->lensFlare, 0.4f);
  EXPECT_NEAR(RwIm::GetVertices()[2].x - RwIm::GetVertices()[0].x, 10.0f, 1e-3f) << "scale 5";

  PMatrix aside = ahead;
  // Moves the glow to (10, 0, 0), at a right angle to the camera's view along -z.
  aside.m[12] = 10.0f;
  aside.m[14] = 0.0f;
  EXPECT_EQ(DrawnAlpha(aside), -1) << "90 degrees away";
  EXPECT_EQ(Settings()->lensFlare, 0.0f);

  // Three positions and two sizes: the third flare has half-size 0.2.
  m_glow->SetFlarePosition(0, 1.0f);
  m_glow->SetFlarePosition(1, 2.0f);
  m_glow->SetFlarePosition(2, 3.0f);
  m_glow->SetFlareSize(0, 0.5f);
  m_glow->SetFlareSize(1, 0.7f);
  DrawnAlpha(ahead);
  // The buffer holds the last quad drawn, here the third flare, whose width is twice its half
  // size: 2 * 0.2 = 0.4.
  EXPECT_NEAR(RwIm::GetVertices()[2].x - RwIm::GetVertices()[0].x, 0.4f, 1e-4f);
  EXPECT_EQ(RwIm::GetFlags(), 25u);
}

// A wall between the glow and the camera (both windings), as the collision world.
class WallSource : public PNullCollisionWorldSource {
 public:
  WallSource() {
    // The wall stands at z = -5, halfway to the glow at z = -10. Each triangle is listed in both
    // windings so that the hit does not depend on the side the ray comes from.
    world = ReadBackWorld({MeshSector({{-5, -5, -5}, {5, -5, -5}, {-5, 5, -5}, {5, 5, -5}},
                                      {{0, 2, 1}, {1, 2, 3}, {0, 1, 2}, {1, 3, 2}})});
  }
  ~WallSource() override { RpWorld::Release(world); }
  RpWorld* GetCollisionRpWorld() override { return world; }
  RpWorld* world = nullptr;
};

TEST_F(GlowTest, AHiddenGlowIsNotDrawnAndClearsTheLensFlareValue) {
  m_glow->SetLensFlares(1);
  m_glow->SetCheckVisibility(1);
  // A value other than 0 beforehand makes the clearing visible.
  Settings()->lensFlare = 0.3f;
  WallSource wall;
  ASSERT_NE(wall.world, nullptr);
  InstallCollisionWorldSource(&wall);
  EXPECT_EQ(DrawnAlpha(Facing(0.0f)), -1);
  EXPECT_EQ(Settings()->lensFlare, 0.0f);
  // The source is a local object, so it has to be uninstalled before the test returns and destroys
  // it.
  InstallCollisionWorldSource(nullptr);
  EXPECT_EQ(DrawnAlpha(Facing(0.0f)), 255) << "nothing in the way";
}

TEST_F(GlowTest, FlareListsGrowAndRefuseBadIndexes) {
  m_glow->SetFlareSize(3, 1.5f);
  ASSERT_EQ(m_glow->GetFlareSizeCount(), 4);
  // Writing index 3 of an empty list grows it to four entries and fills the skipped ones with -1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(m_glow->GetFlareSize(i), -1.0f);
  }
  EXPECT_EQ(m_glow->GetFlareSize(3), 1.5f);
  m_glow->SetFlareSize(-1, 2.0f);
  m_glow->SetFlarePosition(PGlow::kMaxFlares, 2.0f);
  m_glow->SetFlarePosition(1 << 30, 2.0f);
  EXPECT_EQ(m_glow->GetFlareSizeCount(), 4);
  EXPECT_EQ(m_glow->GetFlarePositionCount(), 0);
  EXPECT_EQ(m_glow->GetFlareSize(-5), 0.0f);

  // A clone shares both lists.
  auto* copy = static_cast<PGlow*>(m_glow->Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  copy->SetFlareSize(0, 9.0f);
  // Writing through the clone shows in the original, and the lists must outlive the clone's
  // deletion.
  EXPECT_EQ(m_glow->GetFlareSize(0), 9.0f);
  delete copy;
  EXPECT_EQ(m_glow->GetFlareSizeCount(), 4);
}

}  // namespace
