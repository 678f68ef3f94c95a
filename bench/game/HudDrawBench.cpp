// One frame of the mission's HUDs over the generated mission m1, entered through the game's own
// game module and game state, with the game's fonts: the context HUD with all 14 buttons
// offered, the item HUD, the place-items HUD and an open dialog, in the action location's
// placement state. A frame moves the HUD menus (their frame move and the buttons' refresh after
// the physics step) and draws the level's screen pass (the screen groups' char refs and the
// texts) headless. The baseline draws the same textured quads and glyphs, read off a counted
// frame of the HUDs (each draw call's quads and its texture), through a bare sprite batch: the
// quads moved and written into one vertex array per frame, one draw call per texture. Both on
// Mesa's llvmpipe through SDL's offscreen driver, rasterising on the calling thread; each
// frame ends with glFinish. At x1 the buttons show short labels, at x8 labels eight times as
// long. One counted frame of each side prints its draw calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/PDataPaths.h"
#include "engine/PSettings.h"
#include "game/campaign/PKWProfileManager.h"
#include "game/campaign/PMissionLevelLocations.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/frontend/GameFrontEndEntry.h"
#include "game/frontend/PContextHUD.h"
#include "game/frontend/PDialogHUD.h"
#include "game/frontend/PItemHUDs.h"
#include "game/frontend/PMenuHelp.h"
#include "game/frontend/PMenuPlaceItemsHUD.h"
#include "game/master/GameMasterEntry.h"
#include "game/master/OstrelGameModule.h"
#include "game/world/IContextOption.h"
#include "gamemodule/GameModuleEntry.h"
#include "gamemodule/PLevelLocation.h"
#include "platform/os/OsGLWindow.h"
#include "registry/RegisterTypes.h"
#include "render/device/DeviceState.h"
#include "render/device/GLCallCounter.h"
#include "render/device/GLStateShadow.h"
#include "render/device/RenderDevice.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwCore.h"
#include "render/shaders/CShaderMaster.h"
#include "scene/chars/SceneCharsEntry.h"
#include "scene/import/SceneImportEntry.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "scene/chars/POCharRef.h"
#include "scene/render/SceneRenderEntry.h"
#include "scene/world/SceneWorldEntry.h"
#include "support/GLDevice.h"
#include "support/LevelInstalls.h"
#include "support/MissionFolder.h"
#include "support/Ratio.h"
#include "ui/PTextMaster.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The frames' time step: small enough that no dialog times out while a benchmark runs.
constexpr float kStep = 1.0f / 1000.0f;
// Both sides clear to this grey.
constexpr uint8_t kClear[3] = {64, 64, 64};

// Offers every button, usable, with a label of the asked length.
class BenchOption : public IContextOption {
 public:
  PString GetContextIcon(int button) override { return button % 2 == 0 ? "debrisIcon" : ""; }
  void GetContextText(int button, PString& text) override {
    std::string label;
    for (int i = 0; i < labelRepeat; ++i) {
      label += "Option " + std::to_string(button) + " ";
    }
    text = label.c_str();
  }
  bool IsContextEnabled(int button) override { return button % 3 != 0; }
  bool IsContextOffered(int) override { return true; }
  void ActivateContext(int) override {}
  int labelRepeat = 1;
};

struct Game {
  bool ok = false;
  POstrelGameState* state = nullptr;
  OstrelGameModule module;
  BenchOption option;
  PLevel* level = nullptr;
  std::vector<PMenuCharacter*> menus;  // the HUD menus moved each frame
  std::vector<PContextHUDOption*> buttons;
};

bool Fail(const char* why) {
  std::fprintf(stderr, "bench_hud_draw: %s\n", why);
  return false;
}

// The level's whole frame, a few times: loads what the shown characters need and lets the
// menus' transitions end.
void Settle(Game& g, int frames) {
  for (int i = 0; i < frames; ++i) {
    GetGlobalMainGroup()->FrameMove(1.0f / 30.0f);
    g.level->RenderFrame();
  }
  g_GL.glFinish();
}

bool EnterMission(Game& g) {
  RegisterAllTypes();
  GameMasterEntry().registerClasses();
  benchsupport::InstallLevelServices();
  const std::string root = benchsupport::WriteMissionFolder(
      "hud", {"campaigns", "missions_northshore", "missions_old", "levelinfos", "scoreParams",
              "unlockables", "achievements", "spacebuckStore", "tutorialDialogs"});
  if (root.empty()) {
    return Fail("the mission was not written");
  }
  // The game's fonts, from the built game data.
  if (!SetDataRootPath(KORVANTA_GAME_DATA_DIR "/")) {
    return Fail("no game data");
  }
  for (const SEntry* entry :
       {&SceneRenderEntry(), &SceneWorldEntry(), &SceneCharsEntry(), &SceneImportEntry(),
        &GameModuleEntry(), &GameFrontEndEntry(), &GameMasterEntry()}) {
    StartEntry(*entry);
  }
  GetTextMaster()->LoadFonts();
  if (!GetTextMaster()->HasFonts()) {
    return Fail("no fonts");
  }
  SetDataRootPath(root.c_str());
  g.state = POstrelGameState::CreateNamed("GameState");
  GetGlobalMainGroup()->SetGameState(g.state);
  g.state->Init();
  PSettings* settings = GetSettings();
  settings->SetScreenAspectRatio(float(kWidth) / float(kHeight));  // as the game's frame sets it
  settings->SetLoadCharBinaries(0);
  settings->SetLoadCharDictionary(0);
  settings->SetLoadTextureDictionary(1);
  PKWProfileManager& profiles = g.state->GetProfileManager();
  profiles.SetCurrentProfile(profiles.CreateProfile("bench", "bench"));
  g.module.Init();
  POstrelMissionManager& missions = g.state->GetMissionManager();
  missions.SetCurrMission(missions.FindMissionByName("m1"));
  g.state->SetCurrentLevelByName("m1");
  g.module.Enter();
  g.level = GetGlobalMainGroup()->GetLevel();
  PActionLevelLocation* location = PActionLevelLocation::GetGlobal();
  if (g.level == nullptr || location == nullptr) {
    return Fail("m1 not entered as a mission");
  }
  return true;
}

void HudFrame(Game& g, float dt = kStep);

// The placement state with every HUD shown and every button offered.
bool ShowHUDs(Game& g) {
  Settle(g, 10);
  // Past the briefing into the gameplay, as the player's start does.
  PActionLevelLocation* action = PActionLevelLocation::GetGlobal();
  if (action->GetStateIndex() != PActionLevelLocation::BRIEFING) {
    action->SetStateIndex(PActionLevelLocation::BRIEFING);
  }
  action->SetStateIndex(PActionLevelLocation::GAMEPLAY_START);
  Settle(g, 5);
  // The first help of a mission pauses it: closed, as the player closes it.
  Settle(g, 5);
  if (auto* help = static_cast<PMenuHelp*>(
          GetLevelLocation()->GetMenuCharacterByType(PTypeIdOf("PMenuHelp")))) {
    help->Close();
  }
  Settle(g, 15);
  if (action->GetStateIndex() != PActionLevelLocation::ACTION_PLACEMENT) {
    action->SetStateIndex(PActionLevelLocation::ACTION_PLACEMENT);
  }
  GetSettings()->SetGamePause(0);
  Settle(g, 5);
  PContextHUD* context = PContextHUD::GetCurrent();
  PDialogHUD* dialog = PDialogHUD::GetCurrent();
  PMenuPlaceItemsHUD* placeItems = PMenuPlaceItemsHUD::GetCurrent();
  PLevelLocation* location = GetLevelLocation();
  auto* item =
      static_cast<PMenuCharacter*>(location->GetMenuCharacterByType(PTypeIdOf("PHUDItem")));
  if (context == nullptr || dialog == nullptr || placeItems == nullptr || item == nullptr) {
    return Fail("a HUD is missing");
  }
  for (PMenuCharacter* menu : {static_cast<PMenuCharacter*>(placeItems), item}) {
    menu->Enable();
  }
  Settle(g, 10);
  dialog->ShowDialogByName("openInventory", true);
  Settle(g, 20);
  // Offered after the level's frames, which let the gameplay offer its own.
  for (int b = 0; b < PContextHUD::kButtonCount; ++b) {
    context->SetButtonOption(b, &g.option);
  }
  g.menus = {context, item, placeItems, dialog};
  for (int b = 0; b < PContextHUD::kButtonCount; ++b) {
    g.buttons.push_back(context->GetOptionButton(b));
  }
  // The HUD's own frames from here: the level's would let the gameplay take its buttons back.
  for (int i = 0; i < 20; ++i) {
    HudFrame(g, 1.0f / 30.0f);
  }
  for (int b = 0; b < PContextHUD::kButtonCount; ++b) {
    PContextHUDOption* button = g.buttons[size_t(b)];
    if (button == nullptr || button->IsEnabled() == 0) {
      std::fprintf(stderr, "button %d %p hud %d state %d pause %d ours %d\n", b, (void*)button,
                   context->IsEnabled(), GetLevelLocation()->GetStateIndex(),
                   GetSettings()->GetGamePause(), context->GetButtonOption(b) == &g.option);
      return Fail("a context button is not shown");
    }
  }
  for (PMenuCharacter* menu : g.menus) {
    if (menu->IsEnabled() == 0) {
      std::fprintf(stderr, "%s dialogs %d queued %d state %d running %d\n", menu->GetTypeName(),
                   dialog->GetDialogCount(), int(dialog->GetQueue().size()),
                   dialog->GetStateIndex(), int(action->IsGameplayRunning()));
      return Fail("a HUD is not shown");
    }
  }
  return true;
}

Game& TheGame() {
  static Game* game = [] {
    auto* g = new Game;
    if (!benchsupport::StartBenchDevice("bench_hud_draw", kWidth, kHeight) ||
        RwEngineStart() != 1) {
      return g;
    }
    RwTexDictionaryStart();
    // The HUD as drawn, without post passes.
    g_DeviceState.bloom = 0;
    g_DeviceState.blur = 0;
    g->ok = EnterMission(*g) && ShowHUDs(*g);
    return g;
  }();
  return *game;
}

void HudFrame(Game& g, float dt) {
  for (PMenuCharacter* menu : g.menus) {
    menu->FrameMove(dt);
  }
  for (PContextHUDOption* button : g.buttons) {
    if (button == nullptr) {
      continue;
    }
    button->FrameMove(dt);
    button->FrameMovePhysics(dt);
  }
  // The screen pass as the level's frame ends with it.
  g_GL.glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g_ShaderMaster.ResetBindStacks();
  LevelContents().RenderScreens(*g.level);
  g_GL.glFinish();
}

// The HUD frame's draws through the counting loader.
std::vector<glcount::Draw> CountHud(Game& g) {
  SetGLProcLoader(&glcount::Loader);
  LoadGLEntryPoints();
  InvalidateGLState();
  glcount::Forget();
  glcount::Reset();
  HudFrame(g);
  std::vector<glcount::Draw> draws = glcount::Draws();
  SetGLProcLoader(nullptr);
  LoadGLEntryPoints();
  InvalidateGLState();
  return draws;
}

// The quads one draw call drew.
int64_t QuadsOf(const glcount::Draw& d) {
  int64_t triangles = d.count / 3;
  if (d.mode == GL_TRIANGLE_STRIP || d.mode == GL_TRIANGLE_FAN) {
    triangles = d.count - 2;
  } else if (d.mode == GL_QUADS) {
    triangles = d.count / 2;
  }
  return std::max<int64_t>(1, triangles / 2);
}

struct Vertex {
  float x, y, z;
  uint8_t rgba[4];
  float u, v;
};

// The pixels a HUD frame covers (any not of the clear colour).
int64_t CoveredPixels(Game& g) {
  HudFrame(g);
  std::vector<uint8_t> rgba(size_t(kWidth) * size_t(kHeight) * 4);
  g_GL.glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  int64_t covered = 0;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    covered += rgba[i] != kClear[0] || rgba[i + 1] != kClear[1] || rgba[i + 2] != kClear[2];
  }
  return covered;
}

// The sprite batch: per texture the quads of that texture, as the HUD frame drew them, each of
// the side that gives them together the pixels the HUD frame covers.
struct Batch {
  std::map<uint64_t, int64_t> quadsByTexture;
  float side = 16.0f;
  std::vector<Vertex> vertices;
  float phase = 0.0f;
};

void BatchFrame(Batch& b) {
  b.phase += kStep;
  g_GL.glClearColor(kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1.0f);
  g_GL.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  g_GL.glDisable(GL_DEPTH_TEST);
  g_GL.glDisable(GL_CULL_FACE);
  g_GL.glDisable(GL_LIGHTING);
  g_GL.glEnable(GL_BLEND);
  g_GL.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  g_GL.glUseProgram(0);
  g_GL.glActiveTexture(GL_TEXTURE0);
  g_GL.glEnable(GL_TEXTURE_2D);
  g_GL.glMatrixMode(GL_PROJECTION);
  const float ortho[16] = {
      2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  g_GL.glLoadMatrixf(ortho);
  g_GL.glMatrixMode(GL_MODELVIEW);
  g_GL.glLoadIdentity();
  g_GL.glBindBuffer(GL_ARRAY_BUFFER, 0);
  g_GL.glEnableClientState(GL_VERTEX_ARRAY);
  g_GL.glEnableClientState(GL_COLOR_ARRAY);
  g_GL.glClientActiveTexture(GL_TEXTURE0);
  g_GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  g_GL.glDisableClientState(GL_NORMAL_ARRAY);
  // The quads moved and written in rows from the top left, six vertices each.
  b.vertices.clear();
  const float s = b.side;
  const int columns = std::max(1, int(float(kWidth) / s));
  const int rows = std::max(1, int(float(kHeight) / s));
  int cell = 0;
  for (const auto& [texture, quads] : b.quadsByTexture) {
    for (int64_t q = 0; q < quads; ++q, ++cell) {
      const float x = float(cell % columns) * s + b.phase;
      const float y = float(kHeight) - float(cell / columns % rows) * s;
      const float xs[6] = {x, x + s, x, x + s, x + s, x};
      const float ys[6] = {y, y, y - s, y, y - s, y - s};
      const float us[6] = {0, 1, 0, 1, 1, 0};
      const float vs[6] = {0, 0, 1, 0, 1, 1};
      for (int i = 0; i < 6; ++i) {
        b.vertices.push_back(Vertex{xs[i], ys[i], 0.1f, {255, 255, 255, 255}, us[i], vs[i]});
      }
    }
  }
  const Vertex* v = b.vertices.data();
  g_GL.glVertexPointer(3, GL_FLOAT, sizeof(Vertex), &v->x);
  g_GL.glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), v->rgba);
  g_GL.glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &v->u);
  GLint first = 0;
  for (const auto& [texture, quads] : b.quadsByTexture) {
    g_GL.glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    g_GL.glDrawArrays(GL_TRIANGLES, first, GLsizei(quads * 6));
    first += GLint(quads * 6);
  }
  g_GL.glFinish();
}

void Report(benchmark::State& state, const char* side, int size, int64_t draws, int64_t quads) {
  state.counters["draws"] = double(draws);
  state.counters["quads"] = double(quads);
  static std::map<std::string, bool> printed;
  const std::string key = std::string(side) + std::to_string(size);
  if (!printed[key]) {
    printed[key] = true;
    std::printf("%s, labels x%d: %lld draw calls per frame, %lld quads\n", side, size,
                (long long)draws, (long long)quads);
  }
}

void SetSize(Game& g, int size) {
  g.option.labelRepeat = size;
  HudFrame(g);  // the labels refreshed
  HudFrame(g);
}

void BM_HudFrame(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.ok) {
    state.SkipWithError("no mission HUDs");
    return;
  }
  const int size = int(state.range(0));
  SetSize(g, size);
  const std::vector<glcount::Draw> draws = CountHud(g);
  int64_t quads = 0;
  for (const glcount::Draw& d : draws) {
    quads += QuadsOf(d);
  }
  for (auto _ : state) {
    HudFrame(g);
  }
  Report(state, "mission HUDs", size, int64_t(draws.size()), quads);
}
BENCHMARK(BM_HudFrame)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_QuadBatch(benchmark::State& state) {
  Game& g = TheGame();
  if (!g.ok) {
    state.SkipWithError("no mission HUDs");
    return;
  }
  const int size = int(state.range(0));
  SetSize(g, size);
  Batch b;
  int64_t quads = 0;
  for (const glcount::Draw& d : CountHud(g)) {
    b.quadsByTexture[d.texture] += QuadsOf(d);
    quads += QuadsOf(d);
  }
  const int64_t covered = CoveredPixels(g);
  b.side = std::clamp(std::sqrt(float(covered) / float(std::max<int64_t>(1, quads))), 1.0f, 64.0f);
  InvalidateGLState();
  for (auto _ : state) {
    BatchFrame(b);
  }
  InvalidateGLState();  // the batch reached GL past the device's shadow
  Report(state, "bare sprite batch", size, int64_t(b.quadsByTexture.size()), quads);
  state.counters["side"] = double(b.side);
  state.counters["covered"] = double(covered);
}
BENCHMARK(BM_QuadBatch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

KORVANTA_RATIO("hud_draw_vs_quad_batch", "BM_HudFrame/1", "BM_QuadBatch/1");
KORVANTA_RATIO("hud_draw_vs_quad_batch_x8", "BM_HudFrame/8", "BM_QuadBatch/8");
KORVANTA_GROWTH("hud_draw", "BM_HudFrame/1", "BM_HudFrame/8", 8);
KORVANTA_GROWTH("quad_batch", "BM_QuadBatch/1", "BM_QuadBatch/8", 8);
