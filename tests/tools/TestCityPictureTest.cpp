// The level "testCity" drawn headless: loaded through the level with its models placed by
// their char refs and loaded as characters, one frame rendered through the level's renderer from the scene file's
// camera, the picture written to "<build>/pictures/testCity.png" and checked by regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "registry/RegisterTypes.h"
#include "render/device/CPNGImage.h"
#include "render/device/DeviceState.h"
#include "platform/os/OsGLWindow.h"
#include "render/device/RenderDevice.h"
#include "render/device/TextureList.h"
#include "render/device/RenderGL.h"
#include "render/device/RenderTestFixture.h"
#include "render/rw/RwCore.h"
#include "gfx/camera/PLevelLight.h"
#include "render/rw/RwCamera.h"
#include "render/rw/RpSkin.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PCharacterServices.h"
#include "scene/chars/PLevelCharacters.h"
#include "render/shaders/CShaderMaster.h"
#include "render/device/RenderShell.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/world/PLevelContents.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/render/PLevelRenderer.h"
#include "gfx/combine/PMeshCombine.h"
#include "gfx/shapes/PBillBoard.h"
#include "gfx/shapes/PShapePlane.h"
#include "gfx/shapes/PWarpEffectBehaviour.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "core/PRandom.h"
#include "gfx/effects/PEffectServers.h"
#include "gfx/particles/PParticleEmitter.h"
#include "scene/chars/PTrafficCharServer.h"
#include "support/ScopedPack.h"
#include "tools/LevelPictureTest.h"
#include "tools/TestCityLoad.h"
#include "tools/levelgen/CityFeatures.h"
#include "tools/levelgen/TestCityWriter.h"
#include "render/shaders/RenderShadersEntry.h"
#include "scene/chars/SceneCharsEntry.h"

namespace {

// The char refs of the scene file with the models they place.
std::vector<std::pair<std::string, std::string>> CityCharRefs() {
  std::vector<std::pair<std::string, std::string>> refs;
  for (const char* model : {citygen::kSkyModel, citygen::kGroundModel}) {
    refs.emplace_back(citygen::GetCharRefName(model), model);
  }
  for (const citygen::SBuilding& b : citygen::GetBuildings()) {
    refs.emplace_back(citygen::GetCharRefName(b.name), b.name);
  }
  return refs;
}

// RGBA rows and the eye distance of what each pixel shows, from the bottom up, as GL reads
// them.
struct SCityPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::vector<float> distance;

  std::array<int, 3> At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
};

class TestCityPictureTest : public LevelPictureTest {
 protected:
  void SetUp() override {
    LevelPictureTest::SetUp();
    ASSERT_TRUE(citygen::WriteTestCity(m_root));
  }

  // The back buffer, written as a PNG to path, with the eye distance of every pixel.
  SCityPicture ReadPicture(const std::string& file) {
    SCityPicture picture{kWidth, kHeight, ReadColours(), {}};
    // Depth back to eye distance through the projection: ndc = (p10 z + p14) / -z.
    std::vector<float> depth(size_t(kWidth) * kHeight);
    g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    float projection[16];
    g_GL.glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (float d : depth) {
      const float ndc = 2.0f * d - 1.0f;
      picture.distance.push_back(projection[14] / (ndc + projection[10]));
    }
    WritePicture(picture.rgba, file);
    return picture;
  }
};

// The picture's pixel at a world point through the camera's view and projection, when the
// point is what the pixel shows (nothing nearer: within 3% of its distance, what one pixel of
// ground seen at a low angle spans); else (-1, -1).
std::array<int, 2> Visible(RwCamera* camera, const SCityPicture& picture, const PVec3& p) {
  const float* m = RwCamera::GetViewProjection(camera).m;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
  }
  if (clip[3] <= 0.0f) {
    return {-1, -1};
  }
  const int x = int((clip[0] / clip[3] * 0.5f + 0.5f) * float(picture.width));
  const int y = int((clip[1] / clip[3] * 0.5f + 0.5f) * float(picture.height));
  if (x < 0 || y < 0 || x >= picture.width || y >= picture.height ||
      std::abs(picture.distance[size_t(y) * size_t(picture.width) + size_t(x)] - clip[3]) >
          0.03f * clip[3]) {
    return {-1, -1};
  }
  return {x, y};
}

TEST_F(TestCityPictureTest, ShowsSkyGroundStreetsAndLitTexturedBuildings) {
  PLevel* level = m_loader.Load(m_root, 1);
  ASSERT_NE(level, nullptr);
  // Every char ref of the scene file has its character.
  for (const auto& [refName, model] : CityCharRefs()) {
    auto* ref = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(refName.c_str()));
    ASSERT_NE(ref, nullptr) << refName;
    ASSERT_NE(ref->GetCharacter(), nullptr) << refName;
    EXPECT_STREQ(ref->GetCharacter()->GetName(), model.c_str());
  }
  auto* cameraObject = dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName("cityCamera"));
  ASSERT_NE(cameraObject, nullptr);
  auto* camera = dynamic_cast<PCamera*>(cameraObject->GetShape());
  ASSERT_NE(camera, nullptr);
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  // The scene's sun and ambient light light the level, not the default lights.
  PLevelLight* lights = FindLevelLight(level);
  ASSERT_NE(lights, nullptr);
  EXPECT_EQ(lights->GetDefaultsCreated(), 0);
  EXPECT_EQ(lights->GetLights().GetCount(), 2);

  // Magenta shows what nothing drew.
  g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  level->RenderFrame();
  const SCityPicture picture = ReadPicture("testCity.png");
  RwCamera* rw = camera->GetRwCamera();

  // Every pixel drawn: sky, ground or a building.
  int undrawn = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto c = picture.At(x, y);
      undrawn += c[0] > 240 && c[1] < 16 && c[2] > 240 ? 1 : 0;
    }
  }
  EXPECT_EQ(undrawn, 0);

  // Sky along the top: blue above red and green, bright.
  for (int x = 0; x < kWidth; x += 8) {
    const auto c = picture.At(x, kHeight - 2);
    EXPECT_GT(c[2], c[0] + 20) << "sky at x " << x;
    EXPECT_GT(c[2], 150) << "sky at x " << x;
  }

  // The grass of the blocks shows green wherever it is seen between the buildings; the street
  // in front of the first row of blocks is grey asphalt.
  int grassSeen = 0;
  for (const citygen::SCell& cell : citygen::GetCells()) {
    if (cell.kind != citygen::ECellKind::kBlock) {
      continue;
    }
    for (float s = 0.1f; s < 1.0f; s += 0.2f) {
      for (float t = 0.1f; t < 1.0f; t += 0.2f) {
        const PVec3 p{cell.x0 + (cell.x1 - cell.x0) * s, 0.0f, cell.z0 + (cell.z1 - cell.z0) * t};
        // Not under or beside a building's walls, nor among the park's objects.
        const PVec3 park = citygen::GetSignPosition();
        bool free = std::abs(p.x - park.x) > 10.0f || std::abs(p.z - park.z) > 10.0f;
        for (const citygen::SBuilding& b : citygen::GetBuildings()) {
          free = free && (std::abs(p.x - b.position.x) > b.halfX + 3.0f ||
                          std::abs(p.z - b.position.z) > b.halfZ + 3.0f);
        }
        const auto at = free ? Visible(rw, picture, p) : std::array<int, 2>{-1, -1};
        if (at[0] < 0) {
          continue;
        }
        const auto g = picture.At(at[0], at[1]);
        EXPECT_GT(g[1], g[0] + 8) << "grass at " << p.x << ", " << p.z;
        EXPECT_GT(g[1], g[2] + 8) << "grass at " << p.x << ", " << p.z;
        ++grassSeen;
      }
    }
  }
  EXPECT_GE(grassSeen, 10);
  for (float x : {70.0f, 100.0f}) {
    const auto at = Visible(rw, picture, PVec3{x, 0.0f, citygen::kStreetWidth * 0.25f});
    ASSERT_GE(at[0], 0) << x;
    const auto c = picture.At(at[0], at[1]);
    EXPECT_LT(std::abs(c[0] - c[1]), 12) << "street at x " << x;
    EXPECT_LT(std::abs(c[1] - c[2]), 16) << "street at x " << x;
    EXPECT_GT(c[0] + c[1] + c[2], 3 * 25) << "street at x " << x;
  }

  // The nearest building's two faces towards the camera, each lit by the sun at its own angle;
  // the one it faces (towards -z) textured, windows against the wall (the other is seen at too
  // flat an angle for its windows to show).
  const citygen::SBuilding b = citygen::GetBuildings().front();
  auto face = [&](const PVec3& origin, const PVec3& across) {
    std::vector<int> samples;
    for (float s = 0.15f; s <= 0.85f; s += 0.05f) {
      for (float t = 0.1f; t <= 0.9f; t += 0.05f) {
        const PVec3 p{origin.x + across.x * s, b.height * t, origin.z + across.z * s};
        const auto at = Visible(rw, picture, p);
        if (at[0] >= 0) {
          const auto c = picture.At(at[0], at[1]);
          samples.push_back((c[0] + c[1] + c[2]) / 3);
        }
      }
    }
    EXPECT_GE(samples.size(), 40u) << "face seen at too few points";
    double sum = 0.0, squares = 0.0;
    for (int v : samples) {
      sum += v;
      squares += double(v) * v;
    }
    const double n = samples.empty() ? 1.0 : double(samples.size());
    return std::pair<double, double>{sum / n, squares / n - (sum / n) * (sum / n)};
  };
  const PVec3& c = b.position;
  // The face towards -x and the face towards -z, each from one corner along its width.
  const auto west = face(PVec3{c.x - b.halfX, 0, c.z - b.halfZ}, PVec3{0, 0, 2 * b.halfZ});
  const auto south = face(PVec3{c.x - b.halfX, 0, c.z - b.halfZ}, PVec3{2 * b.halfX, 0, 0});
  // Windows against the wall: the brightness spreads by more than a tenth of its mean.
  EXPECT_GT(std::sqrt(south.second), 0.1 * south.first) << "south face mean " << south.first;
  EXPECT_GT(std::abs(west.first - south.first), 15.0)
      << "west " << west.first << ", south " << south.first;
  EXPECT_GT(std::min(west.first, south.first), 20.0);
}

// The smoke over the first building: its emitter plays once the level is initialised, and after
// three seconds of frames its puffs show above the roof, where the same frame drawn at particle
// display level 0 shows none. Each frame is the first of a fresh load.
TEST_F(TestCityPictureTest, SmokeRisesFromTheFirstBuilding) {
  auto frame = [&](int particles, const char* name) {
    SCityPicture picture;
    PLevel* level = m_loader.Load(m_root, 1);
    EXPECT_NE(level, nullptr);
    if (level == nullptr) {
      return picture;
    }
    auto* ref = dynamic_cast<POCharRef*>(level->GetMainGroup()->GetObjectByName(
        citygen::GetCharRefName(citygen::kSmokeModel).c_str()));
    PGroup* character = ref != nullptr ? ref->GetCharacter() : nullptr;
    EXPECT_NE(character, nullptr);
    auto* emitter = character != nullptr
                        ? dynamic_cast<PParticleEmitter*>(character->GetShapeByName(
                              (std::string(citygen::kSmokeModel) + "Shape").c_str()))
                        : nullptr;
    EXPECT_NE(emitter, nullptr);
    if (emitter == nullptr) {
      return picture;
    }
    // The entity's setters tuned it and started it.
    EXPECT_EQ(emitter->GetPlay(), 1);
    EXPECT_EQ(emitter->GetEmitData().ParticleCount, 40);
    auto* cameraObject =
        dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName("cityCamera"));
    EXPECT_NE(cameraObject, nullptr);
    GetCameraMaster()->SetCurrentCamera(dynamic_cast<PCamera*>(cameraObject->GetShape()), 1);
    g_DeviceState.particles = particles;
    for (int step = 0; step < 90; ++step) {
      level->FrameMove(1.0f / 30.0f);
    }
    int alive = 0;
    for (const PParticle* p : emitter->GetParticles()) {
      alive += p->IsAlive();
    }
    // Display level 0 moves no particle.
    if (particles == 0) {
      EXPECT_EQ(alive, 0);
    } else {
      EXPECT_GT(alive, 20);
    }
    g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    level->RenderFrame();
    picture = ReadPicture(std::string(KORVANTA_BUILD_DIR) + "/pictures/" + name);
    m_loader.Unload();
    return picture;
  };
  const SCityPicture without = frame(0, "testCitySmokeOff.png");
  const SCityPicture with = frame(3, "testCitySmoke.png");
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  // Both frames drawn whole; the smoke changes pixels.
  int changed = 0;
  int undrawn = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto a = without.At(x, y);
      const auto b = with.At(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) {
        ++changed;
      }
      undrawn += (a[0] > 240 && a[1] < 16 && a[2] > 240) || (b[0] > 240 && b[1] < 16 && b[2] > 240);
    }
  }
  EXPECT_EQ(undrawn, 0);
  EXPECT_GT(changed, 20);
}

// The explosion over the second building: the layer's pool, server and trigger are set up
// with the level; the trigger (started by the level's script in the game, here directly, as
// no interpreter runs) plays the effect at its spot, whose sprites change the frame against
// the same frame with the effects stopped. Both frames come from fresh loads on the same
// random numbers, so everything else draws alike.
TEST_F(TestCityPictureTest, TheExplosionPlaysAtItsSpot) {
  StartEntry(SceneCharsEntry());
  auto frame = [&](bool play, const char* name) {
    SCityPicture picture;
    SeedRandom(7);
    PLevel* level = m_loader.Load(m_root, 1);
    EXPECT_NE(level, nullptr);
    if (level == nullptr) {
      return picture;
    }
    auto* server =
        dynamic_cast<PSpecialFXCharServer*>(level->GetDNodeByName(citygen::kBlastServer));
    auto* trigger = dynamic_cast<PSpecialFXTrigger*>(level->GetDNodeByName(citygen::kBlastTrigger));
    EXPECT_NE(server, nullptr);
    EXPECT_NE(trigger, nullptr);
    if (server == nullptr || trigger == nullptr) {
      return picture;
    }
    EXPECT_EQ(server->GetBehaviours().GetCount(), citygen::kBlastInstances);
    EXPECT_EQ(trigger->GetServer(), server);
    EXPECT_EQ(trigger->GetObjectCount(), 1);
    if (play) {
      trigger->SetPlay(1);
      PSpecialFXBehaviour* instance = server->FindBehaviourForTrigger(trigger);
      EXPECT_NE(instance, nullptr);
      if (instance != nullptr) {
        // The burst, its smoke and its debris.
        EXPECT_EQ(instance->GetEmitterCount(), 3);
        const PVec3 spot = citygen::GetBlastPosition();
        const PVec3 at = instance->GetCharRef()->GetWorldMatrix().GetPos();
        EXPECT_NEAR(at.x, spot.x, 1e-3f);
        EXPECT_NEAR(at.y, spot.y, 1e-3f);
        EXPECT_NEAR(at.z, spot.z, 1e-3f);
      }
    } else {
      server->StopEffects();
    }
    auto* cameraObject =
        dynamic_cast<PObject*>(level->GetMainGroup()->GetObjectByName("cityCamera"));
    EXPECT_NE(cameraObject, nullptr);
    GetCameraMaster()->SetCurrentCamera(dynamic_cast<PCamera*>(cameraObject->GetShape()), 1);
    g_DeviceState.particles = 3;
    for (int step = 0; step < 20; ++step) {
      level->FrameMove(1.0f / 30.0f);
    }
    g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    level->RenderFrame();
    picture = ReadPicture(name);
    m_loader.Unload();
    return picture;
  };
  const SCityPicture without = frame(false, "testCityBlastOff.png");
  const SCityPicture with = frame(true, "testCityBlast.png");
  StopEntry(SceneCharsEntry());
  ASSERT_EQ(with.rgba.size(), without.rgba.size());
  int changed = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto a = without.At(x, y);
      const auto b = with.At(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) {
        ++changed;
      }
    }
  }
  EXPECT_GT(changed, 50);
}

}  // namespace

// The buildings' char infos ask for combined geometry: merged into the one character
// "combiner", baked in world space by texture name, they draw the same picture as the
// separate buildings did. Each picture is the first frame of a fresh load.
TEST_F(TestCityPictureTest, CombinedBuildingsDrawAsTheSeparateOnes) {
  // Plain meshes: physics bodies are never merged.
  ASSERT_TRUE(citygen::WriteTestCity(m_root, false));
  const std::vector<citygen::SBuilding> plan = citygen::GetBuildings();
  auto frame = [&](bool combine, const char* file) {
    SCityPicture picture;
    PLevel* level = m_loader.Load(m_root, 1);
    EXPECT_NE(level, nullptr);
    if (level == nullptr) {
      return picture;
    }
    PGroup* main = level->GetMainGroup();
    if (combine) {
      // The buildings and the park's lamps.
      const int lamps = int(citygen::GetLampPositions().size());
      EXPECT_EQ(CombineLevelGeometry(level), int(plan.size()) + lamps);
      auto* combined = dynamic_cast<POCharRef*>(main->GetObjectByName("combinerRef"));
      EXPECT_NE(combined, nullptr);
      if (combined == nullptr || combined->GetCharacter() == nullptr) {
        return picture;
      }
      EXPECT_STREQ(combined->GetCharacter()->GetName(), "combiner");
      // A facade mesh per building (their textures are their own), one for the roofs, which
      // share their picture, and the lamps' posts and caps, which share theirs.
      EXPECT_EQ(combined->GetCharacter()->GetShapes().GetCount(), int(plan.size()) + 1 + 2);
      for (const citygen::SBuilding& b : plan) {
        EXPECT_EQ(main->GetObjectByName(citygen::GetCharRefName(b.name).c_str()), nullptr)
            << b.name;
      }
    }
    auto* cameraObject = dynamic_cast<PObject*>(main->GetObjectByName("cityCamera"));
    EXPECT_NE(cameraObject, nullptr);
    if (cameraObject == nullptr) {
      return picture;
    }
    GetCameraMaster()->SetCurrentCamera(dynamic_cast<PCamera*>(cameraObject->GetShape()), 1);
    g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    level->RenderFrame();
    picture = ReadPicture(file);
    m_loader.Unload();
    return picture;
  };
  const SCityPicture separate = frame(false, "testCitySeparate.png");
  const SCityPicture merged = frame(true, "testCityCombined.png");
  ASSERT_EQ(separate.rgba.size(), merged.rgba.size());
  ASSERT_FALSE(merged.rgba.empty());
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto a = separate.At(x, y);
      const auto b = merged.At(x, y);
      int worst = 0;
      for (int k = 0; k < 3; ++k) {
        worst = std::max(worst, std::abs(a[k] - b[k]));
      }
      differing += worst > 24 ? 1 : 0;
    }
  }
  EXPECT_LT(differing, kWidth * kHeight / 100) << differing << " pixels differ";
}

// The banner over the park is a plane shape on a billboard: drawn with its own texture, it
// turns to the camera's orientation in the frame's cull.
TEST_F(TestCityPictureTest, TheBannerFacesTheCamera) {
  PLevel* level = m_loader.Load(m_root, 1);
  ASSERT_NE(level, nullptr);
  PGroup* main = level->GetMainGroup();
  auto* ref = dynamic_cast<POCharRef*>(
      main->GetObjectByName(citygen::GetCharRefName(citygen::kBannerModel).c_str()));
  ASSERT_NE(ref, nullptr);
  PCharacter* character = ref->GetCharacter();
  ASSERT_NE(character, nullptr);
  ASSERT_EQ(character->GetBillboards().GetCount(), 1);
  auto* board = dynamic_cast<PBillBoard*>(character->GetBillboards()[0]);
  ASSERT_NE(board, nullptr);
  auto* plane = dynamic_cast<PShapePlane*>(board->GetShape());
  ASSERT_NE(plane, nullptr);
  EXPECT_STREQ(plane->GetTextureName(), citygen::kTextureBanner);
  auto* cameraObject = dynamic_cast<PObject*>(main->GetObjectByName("cityCamera"));
  ASSERT_NE(cameraObject, nullptr);
  auto* camera = dynamic_cast<PCamera*>(cameraObject->GetShape());
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  level->RenderFrame();
  const SCityPicture picture = ReadPicture("testCityBanner.png");
  EXPECT_NE(plane->GetTexture(), nullptr);
  // Its axes are the camera's.
  const PMatrix& m = board->GetWorldMatrix();
  const PMatrix& c = cameraObject->GetWorldMatrix();
  for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
    EXPECT_NEAR(m.m[k], c.m[k], 1e-3f) << k;
  }
  // Its centre shows the banner's yellow wall.
  const PVec3 centre = board->GetWorldPositionValue();
  const float* vp = RwCamera::GetViewProjection(camera->GetRwCamera()).m;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = centre.x * vp[j] + centre.y * vp[4 + j] + centre.z * vp[8 + j] + vp[12 + j];
  }
  ASSERT_GT(clip[3], 0.0f);
  int yellow = 0;
  const int cx = int((clip[0] / clip[3] * 0.5f + 0.5f) * float(picture.width));
  const int cy = int((clip[1] / clip[3] * 0.5f + 0.5f) * float(picture.height));
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = std::clamp(cx + dx, 0, picture.width - 1);
      const int y = std::clamp(cy + dy, 0, picture.height - 1);
      const auto p = picture.At(x, y);
      yellow += p[0] > p[2] + 40 && p[1] > p[2] + 20 ? 1 : 0;
    }
  }
  EXPECT_GE(yellow, 5) << "banner at " << cx << ", " << cy;
}

// The haze over the third building: its warp binds the panel's effect shape, which goes to the
// level's custom queue; the level's scene pass copies the frame and the warp ripples the copy
// where the haze stands, and nowhere else. The same frame with the warp's tension at 0 is the
// picture without the haze.
TEST_F(TestCityPictureTest, TheHazeRipplesWhatIsBehindItAndNothingElse) {
  PLevel* level = m_loader.Load(m_root, 1);
  ASSERT_NE(level, nullptr);
  PGroup* main = level->GetMainGroup();
  auto* ref = dynamic_cast<POCharRef*>(
      main->GetObjectByName(citygen::GetCharRefName(citygen::kHazeModel).c_str()));
  ASSERT_NE(ref, nullptr);
  ASSERT_NE(ref->GetCharacter(), nullptr);
  auto* warp =
      dynamic_cast<PWarpEffectBehaviour*>(ref->GetCharacter()->GetChildByName(citygen::kHazeWarp));
  ASSERT_NE(warp, nullptr);
  PEffectShape* shape = warp->GetEffectShape();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetDrawAsShape(), 1);
  EXPECT_EQ(warp->GetIndexCount(), 112);
  EXPECT_FLOAT_EQ(warp->GetTension(), citygen::kHazeTension);
  auto* queues = dynamic_cast<PRenderQueueContainer*>(level->GetRenderQueueContainer());
  ASSERT_NE(queues, nullptr);
  EXPECT_EQ(queues->GetQueue(shape, 0), &queues->GetCustomQueue());

  auto* cameraObject = dynamic_cast<PObject*>(main->GetObjectByName("cityCamera"));
  ASSERT_NE(cameraObject, nullptr);
  auto* camera = dynamic_cast<PCamera*>(cameraObject->GetShape());
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  // A drawn frame puts the haze in the scene; a few frames more turn it to the camera and
  // run the ripple. No particle is drawn.
  g_DeviceState.particles = 0;
  level->RenderFrame();
  for (int step = 0; step < 3; ++step) {
    level->FrameMove(1.0f / 30.0f);
  }
  EXPECT_NEAR(warp->GetPhase(), 3.0f / 30.0f * PWarpEffectBehaviour::kPhaseSpeed, 1e-3f);
  auto frame = [&](float tension, const char* name) {
    warp->SetTension(tension);
    g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    level->RenderFrame();
    return ReadPicture(name);
  };
  const SCityPicture calm = frame(0.0f, "testCityHazeOff.png");
  const SCityPicture haze = frame(citygen::kHazeTension, "testCityHaze.png");
  ASSERT_NE(GetCameraMaster()->GetScreenCopyRaster(), nullptr);

  // The haze's centre on screen, and how far its panel reaches there.
  const PVec3 foot = citygen::GetHazePosition();
  const PVec3 centre{foot.x, citygen::GetHazeHeight(), foot.z};
  const float* vp = RwCamera::GetViewProjection(camera->GetRwCamera()).m;
  float clip[4];
  for (int j = 0; j < 4; ++j) {
    clip[j] = centre.x * vp[j] + centre.y * vp[4 + j] + centre.z * vp[8 + j] + vp[12 + j];
  }
  ASSERT_GT(clip[3], 0.0f);
  const float cx = (clip[0] / clip[3] * 0.5f + 0.5f) * float(calm.width);
  const float cy = (clip[1] / clip[3] * 0.5f + 0.5f) * float(calm.height);
  // Half the panel's width in pixels at its distance (the camera's vertical field of view).
  const float reach = citygen::kHazeHalfWidth / clip[3] * float(calm.height) /
                      (2.0f * std::tan(citygen::kCameraFieldOfView * 0.5f * 3.14159265f / 180.0f));
  int inside = 0;
  int outside = 0;
  for (int y = 0; y < calm.height; ++y) {
    for (int x = 0; x < calm.width; ++x) {
      const auto a = calm.At(x, y);
      const auto b = haze.At(x, y);
      const bool changed =
          std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12;
      const float d = std::hypot(float(x) - cx, float(y) - cy);
      inside += changed && d <= reach ? 1 : 0;
      outside += changed && d > reach * 1.5f + 2.0f ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 3) << "haze at " << cx << ", " << cy << " within " << reach;
  EXPECT_EQ(outside, 0);
}

// The city drawn with the shader library started over the bundled shaders, so that skinned
// models draw through their skinning programs.
class ShadedCityPictureTest : public TestCityPictureTest {
 protected:
  void SetUp() override {
    TestCityPictureTest::SetUp();
    m_pack.Get()->SetDataFolder(KORVANTA_CONTENT_SOURCE);
    g_RenderApp.dataFolder[0] = '\0';
    g_ShaderMaster.SetCacheFolder((m_dir + "/shaders/").c_str());
    StartEntry(RenderShadersEntry());
    g_ShaderMaster.Init();
    ASSERT_TRUE(g_ShaderMaster.IsInitialised());
  }
  void TearDown() override {
    g_ShaderMaster.ResetBindStacks();
    TestCityPictureTest::TearDown();
    g_ShaderMaster.Clear();
    g_ShaderMaster.SetCacheFolder(nullptr);
    StopEntry(RenderShadersEntry());
  }
};

// The walking figure placed five metres before the camera: its skin is posed by its joints
// from its char ref, so once the level's characters have moved a frame its blue body shows in
// the middle of the picture; the frame drawn before that pose (every bone matrix the identity)
// shows it nowhere near there.
TEST_F(ShadedCityPictureTest, TheWalkerIsDrawnWhereItsCharRefStands) {
  PLevel* level = m_loader.Load(m_root, 1);
  ASSERT_NE(level, nullptr);
  PGroup* main = level->GetMainGroup();
  auto* ref = dynamic_cast<POCharRef*>(
      main->GetObjectByName(citygen::GetCharRefName(citygen::kWalkerModel).c_str()));
  ASSERT_NE(ref, nullptr);
  PCharacter* character = ref->GetCharacter();
  ASSERT_NE(character, nullptr);
  auto* cameraObject = dynamic_cast<PObject*>(main->GetObjectByName("cityCamera"));
  ASSERT_NE(cameraObject, nullptr);
  auto* camera = dynamic_cast<PCamera*>(cameraObject->GetShape());
  ASSERT_NE(camera, nullptr);
  GetCameraMaster()->SetCurrentCamera(camera, 1);
  // The body's middle (1.3 m above the char ref) on the camera's axis (its -z).
  const PMatrix& eye = cameraObject->GetWorldMatrix();
  const PVec3 at = eye.GetAt();
  const PVec3 stand{eye.GetPos().x - 5.0f * at.x, eye.GetPos().y - 5.0f * at.y - 1.3f,
                    eye.GetPos().z - 5.0f * at.z};
  ref->SetPosition(stand);

  auto blueAtCentre = [&](const char* file) {
    g_GL.glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    level->RenderFrame();
    const SCityPicture picture = ReadPicture(file);
    int blue = 0;
    for (int dy = -2; dy <= 2; ++dy) {
      for (int dx = -2; dx <= 2; ++dx) {
        const auto p = picture.At(picture.width / 2 + dx, picture.height / 2 + dy);
        blue += p[2] > p[0] + 40 && p[2] > p[1] + 30 && p[2] < 250 ? 1 : 0;
      }
    }
    return blue;
  };
  EXPECT_LE(blueAtCentre("testCityWalkerUnposed.png"), 5) << "no pose yet: not there";
  // The frame drawn put the figure in the scene; the characters' frame poses its skin.
  auto* characters = dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters());
  ASSERT_NE(characters, nullptr);
  characters->FrameMove(1.0f / 60.0f);
  const auto* bones = reinterpret_cast<const PMatrix*>(character->GetSkeleton()->GetMatrices());
  EXPECT_NEAR(bones[0].GetPos().x, stand.x, 1e-3f) << "the root's bone is the char ref's";
  EXPECT_NEAR(bones[0].GetPos().z, stand.z, 1e-3f);
  EXPECT_GE(blueAtCentre("testCityWalker.png"), 20) << "the body before the camera";
}
