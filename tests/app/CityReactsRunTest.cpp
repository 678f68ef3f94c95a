// The game run in this process on the bundled city, headless, with its sound device on an
// OpenAL loopback device that the test mixes one turn's worth of samples from after every
// turn: what the physics reports to the game (contacts, the blast's trigger, the fence's
// broken joint, the explosion), how far the blast throws the crates, what the loopback output
// carries (the music track, the explosion's sound) and what Torva.log says; and that the park's
// furniture reaches the renderer's features: the lamps combined into one character, the stain
// in the decal queue, the mirror and the sun's shadow map rendered.
#include <AL/al.h>
#include <AL/alc.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppSound.h"
#include "app/CGameApp.h"
#include "app/FramePacer.h"
#include "app/ProcessObjects.h"
#include "app/QuitFlag.h"
#include "app/WinMain.h"
#include "audio/device/CSoundDevice.h"
#include "core/PackTestFiles.h"
#include "engine/PDNode.h"
#include "engine/PEventTypes.h"
#include "gfx/PMaterial.h"
#include "gfx/PRenderPass.h"
#include "gfx/camera/PCamera.h"
#include "gfx/queues/PRenderQueueContainer.h"
#include "gfx/targets/PRenderTarget.h"
#include "render/device/DeviceState.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "services/save/SaveFolder.h"
#include "scene/nodes/IPxNodes.h"
#include "support/CityBodies.h"
#include "support/GameRun.h"
#include "support/LoopbackAL.h"
#include "support/LoopbackSound.h"
#include "support/PlatformLeakSuppressions.h"
#include "support/ScopedEnv.h"
#include "support/TestEnv.h"
#include "tools/levelgen/CityFeatures.h"
#include "tools/levelgen/CityPlan.h"

extern "C" const char* __lsan_default_suppressions() { return PlatformLeakSuppressions(); }

namespace {

constexpr int kTurnLimit = 900;        // the automated run's bound
constexpr int kTurnsAfterBlast = 100;  // the blast's two seconds and the fall after them
constexpr int kRate = 44100;
constexpr int kFramesPerTurn = kRate / 30;

// What the game's sound device mixed since the level came, and whether an explosion's sound
// advanced in it.
struct SAudio {
  bool explosionMixed = false;
  std::vector<float> output;
};
SAudio g_audio;

// What the physics reported, through process-wide listeners of its events.
class PhysicsEvents : public PDNode {
 public:
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override {
    ++counts[eventId];
    if (eventId == ePhysicsEvent::eJointBroken) {
      broken.push_back(sender != nullptr ? sender->GetName() : "");
    }
    return 0;
  }
  static constexpr int kIds[] = {ePhysicsEvent::ePhysicsContactStarted,
                                 ePhysicsEvent::ePhysicsTriggerEntered, ePhysicsEvent::eJointBroken,
                                 ePhysicsEvent::eExplosionTriggered};
  std::map<int, int> counts;
  std::vector<std::string> broken;
};
PhysicsEvents* g_events = nullptr;

// What the park's furniture showed of the renderer's features while the city ran.
struct SFeatures {
  bool combined = false;     // the level's character "combiner" stood in for the lamps
  int lampsLeft = -1;        // lamp characters left in the level then
  bool decalQueued = false;  // the level's decal queue held the stain
  bool mirrorSet = false;    // the mirror's glass had become a mirror
  // a canvas target held the canvas's material and the rig's camera, and had a picture to
  // show on a screen in view
  bool canvasBound = false;
  bool canvasShown = false;
};

struct SRun {
  int turn = 0;
  int cityTurn = -1;  // the turn the level's characters were first there
  int blastTurn = -1;
  std::vector<PVec3> cratesBefore;  // where the crates stood when the blast went off
  std::vector<PVec3> cratesAfter;
  std::vector<PVec3> fenceBefore;  // the fence's board when the blast went off, and then
  std::vector<PVec3> fenceAfter;
  SFeatures features;
};
SRun g_run;

void WatchFeatures() {
  PLevelCharacters* list = GetCurrentLevelCharacters();
  PLevel* level = GetCurrentLevel();
  if (list == nullptr || level == nullptr) {
    return;
  }
  SFeatures& f = g_run.features;
  if (!f.combined && list->GetCharacterByName("combiner") != nullptr) {
    f.combined = true;
    f.lampsLeft = 0;
    for (PCharacter* character : list->GetCharacters()) {
      if (character != nullptr && std::strcmp(character->GetFileName(), citygen::kLampModel) == 0) {
        ++f.lampsLeft;
      }
    }
  }
  f.decalQueued = f.decalQueued || level->GetRenderQueueContainer()->GetDecalQueue().HasShapes();
  for (PNode* node : level->GetRenderTargets()) {
    auto* canvas = dynamic_cast<PCanvasRenderTarget*>(node);
    if (canvas == nullptr || canvas->GetCamera() == nullptr) {
      continue;
    }
    bool screen = false;
    for (PMaterial* material : canvas->GetMaterials()) {
      screen = screen || std::strcmp(material->GetName(), citygen::kCanvasMaterial) == 0;
    }
    const std::string camera = std::string(citygen::kCanvasCamera) + "Shape";
    if (screen && camera == canvas->GetCamera()->GetName()) {
      f.canvasBound = true;
      f.canvasShown = f.canvasShown || (canvas->GetRaster() != nullptr && canvas->IsNeeded());
    }
  }
  if (PCharacter* mirror = list->GetCharacterByName(citygen::kMirrorModel)) {
    PMaterial* glass = mirror->GetMaterialByName(citygen::kMirrorMaterial);
    f.mirrorSet = f.mirrorSet || (glass != nullptr && glass->GetMirror() != 0);
  }
}

std::vector<PVec3> CratePositions() { return testenv::BodyPositions(citygen::kCrateModel); }

void AfterTurn() {
  ++g_run.turn;
  if (g_run.turn == 1) {
    g_events = new PhysicsEvents;
    for (int id : PhysicsEvents::kIds) {
      RegisterGlobalEventListener(id, g_events);
    }
  }
  ALCdevice* device = testenv::LoopbackSound().device;
  if (device != nullptr && GetCurrentLevelCharacters() != nullptr) {
    std::vector<float> frames(std::size_t(kFramesPerTurn) * 2);
    testenv::RenderLoopback(device, frames.data(), kFramesPerTurn);
    g_audio.output.insert(g_audio.output.end(), frames.begin(), frames.end());
    for (ALuint source : testenv::StartedSources("explosion")) {
      ALint offset = 0;
      alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
      g_audio.explosionMixed = g_audio.explosionMixed || offset > 0;
    }
  }
  WatchFeatures();
  if (g_run.cityTurn < 0 && GetCurrentLevelCharacters() != nullptr) {
    g_run.cityTurn = g_run.turn;
  }
  if (g_run.blastTurn < 0 && g_events->counts[ePhysicsEvent::eExplosionTriggered] > 0) {
    g_run.blastTurn = g_run.turn;
    g_run.cratesBefore = CratePositions();
    g_run.fenceBefore = testenv::BodyPositions(citygen::kFenceModel, citygen::kFenceBoard);
  }
  if (IsQuitRequested()) {
    return;
  }
  if ((g_run.blastTurn >= 0 && g_run.turn - g_run.blastTurn >= kTurnsAfterBlast) ||
      g_run.turn >= kTurnLimit - 1) {
    g_run.cratesAfter = CratePositions();
    g_run.fenceAfter = testenv::BodyPositions(citygen::kFenceModel, citygen::kFenceBoard);
    RequestQuit();
  }
}

int64_t TurnClock() {
  AfterTurn();
  return int64_t(g_run.turn) * 1000000 / 30;
}
void NoSleep(int64_t) {}

// The strength of one frequency in one channel of the last count frames of the output.
double Tone(const std::vector<float>& stereo, int channel, double frequency, std::size_t count) {
  const std::size_t frames = stereo.size() / 2;
  const std::size_t first = frames > count ? frames - count : 0;
  const double w = 2.0 * M_PI * frequency / kRate;
  double re = 0.0, im = 0.0;
  for (std::size_t i = first; i < frames; ++i) {
    const double x = stereo[i * 2 + std::size_t(channel)];
    re += x * std::cos(w * double(i));
    im += x * std::sin(w * double(i));
  }
  return std::sqrt(re * re + im * im) / double(frames - first);
}

// The log's lines that report a fault.
std::vector<std::string> FaultLines(const std::string& log) {
  static const char* const kMarks[] = {"error",     "warning",   "fail",           "cannot",
                                       "could not", "not found", "missing",        "refused",
                                       "traceback", "exception", "no sound output"};
  std::vector<std::string> out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    std::string lower = line;
    for (char& c : lower) {
      c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* mark : kMarks) {
      if (lower.find(mark) != std::string::npos) {
        out.push_back(line);
        break;
      }
    }
  }
  return out;
}

TEST(CityReactsRunTest, TheBlastPushesTheCratesBreaksTheFenceAndIsHeardOverTheMusic) {
  const std::string dir = testenv::FreshDir();
  packtest::WriteText(dir + "/config/Tesmaro/Korvanta/registry.ini", gamerun::RegistryText());
  gamerun::InProcessRun run(dir, CGameApp::kTurnsVariable, kTurnLimit);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_GL_LoadLibrary(nullptr);

  CFramePacer pacer(&TurnClock, &NoSleep);
  SetTurnPacer(&pacer);
  SetSoundDeviceCalls(&testenv::LoopbackSoundCalls());
  CreateProcessObjects();
  gamerun::CommandLine words;
  EXPECT_EQ(GameMain(words.Count(), words.Words()), 0);
  SetSoundDeviceCalls(nullptr);
  SetTurnPacer(nullptr);
  ASSERT_NE(g_events, nullptr);
  for (int id : PhysicsEvents::kIds) {
    DeregisterGlobalEventListener(id, g_events);
  }

  // The physics' reports reached the game.
  ASSERT_GT(g_run.blastTurn, 0) << "the explosion started within " << kTurnLimit << " turns";
  // It waited for the physics to settle: the city's characters were there before it.
  EXPECT_GT(g_run.blastTurn, g_run.cityTurn) << "the blast went off in the running city";
  EXPECT_GT(g_run.cityTurn, 0);
  EXPECT_GT(g_events->counts[ePhysicsEvent::ePhysicsContactStarted], 0) << "contacts";
  EXPECT_GT(g_events->counts[ePhysicsEvent::ePhysicsTriggerEntered], 0) << "trigger entered";
  EXPECT_NE(std::find(g_events->broken.begin(), g_events->broken.end(),
                      std::string(citygen::kFenceJoint)),
            g_events->broken.end())
      << "the fence's joint broke";
  // Its board left where it hung.
  ASSERT_EQ(g_run.fenceBefore.size(), 1u);
  ASSERT_EQ(g_run.fenceAfter.size(), 1u);
  const PVec3& hung = g_run.fenceBefore[0];
  const PVec3& fell = g_run.fenceAfter[0];
  EXPECT_GT(std::hypot(fell.x - hung.x, fell.y - hung.y, fell.z - hung.z), 0.5f)
      << "metres the fence's board moved";
  // The blast threw the crates.
  ASSERT_FALSE(g_run.cratesBefore.empty());
  ASSERT_EQ(g_run.cratesAfter.size(), g_run.cratesBefore.size());
  float farthest = 0.0f;
  for (std::size_t i = 0; i < g_run.cratesBefore.size(); ++i) {
    const PVec3& a = g_run.cratesBefore[i];
    const PVec3& b = g_run.cratesAfter[i];
    farthest = std::max(farthest, std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) +
                                            (b.z - a.z) * (b.z - a.z)));
  }
  EXPECT_GT(farthest, 1.0f) << "the farthest a crate went, in metres";

  // The output carries the music track (440 Hz left, 660 Hz right, well above a neighbour)
  // and the explosion's sound was mixed into it.
  ASSERT_NE(testenv::LoopbackSound().device, nullptr);
  const std::size_t window = kRate * 2;
  const double left = Tone(g_audio.output, 0, 440.0, window);
  const double right = Tone(g_audio.output, 1, 660.0, window);
  EXPECT_GT(left, 5.0 * Tone(g_audio.output, 0, 550.0, window)) << left;
  EXPECT_GT(right, 5.0 * Tone(g_audio.output, 1, 550.0, window)) << right;
  EXPECT_FALSE(testenv::StartedSources("explosion").empty()) << "an explosion wave was started";
  EXPECT_TRUE(g_audio.explosionMixed) << "and mixed into the output";

  // The park's furniture reached the renderer's features.
  EXPECT_TRUE(g_run.features.combined) << "the lamps were combined";
  EXPECT_EQ(g_run.features.lampsLeft, 0) << "lamp characters left beside the combined one";
  EXPECT_TRUE(g_run.features.decalQueued) << "the stain was queued as a decal";
  EXPECT_TRUE(g_run.features.mirrorSet) << "the mirror's glass became a mirror";
  EXPECT_GT(g_RenderPass.renderedTargets, 0) << "the mirror was rendered";
  EXPECT_TRUE(g_run.features.canvasBound) << "the canvas shows the rig's camera";
  EXPECT_TRUE(g_run.features.canvasShown) << "its picture, on a screen in view";
  EXPECT_NE(g_DeviceState.shadowMapRendered, 0) << "the sun's shadow map was rendered";

  // The city's level recorded its play, kept in the save folder when it ended: the range from
  // its start to its end, then its event recorder's block (no records).
  const std::string replay = packtest::ReadText(std::string(g_SaveFolderPath) + "replayData.prp");
  ASSERT_EQ(replay.size(), 12u) << g_SaveFolderPath;
  float range[2] = {};
  std::memcpy(range, replay.data(), sizeof range);
  EXPECT_GT(range[1] - range[0], 1.0f) << "seconds recorded";

  // Nothing went wrong on the way.
  const std::string log =
      packtest::ReadText(dir + "/korvanta-" + std::to_string(getuid()) + "/Torva.log");
  ASSERT_NE(log, "");
  std::string faults;
  for (const std::string& line : FaultLines(log)) {
    faults += line + "\n";
  }
  EXPECT_EQ(faults, "");
}

}  // namespace
