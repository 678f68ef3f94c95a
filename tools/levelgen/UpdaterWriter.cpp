/*
 * Writes the updater level by calling the kit writers in turn, each with freshly built scene
 * nodes. WriteUpdaterScreen packs the text menu as a character file, and the screen layer then
 * refers to that file by the same name, kUpdaterScreen. A failed step does not stop the later
 * ones; it only makes the final result false.
 */
#include "tools/levelgen/UpdaterWriter.h"

#include <vector>

#include "game/campaign/PUpdater.h"
#include "gfx/camera/PCamera.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/nodes/PObject.h"
#include "tools/levelgen/TestCityWriter.h"
#include "tools/levelgen/WriterKit.h"

namespace citygen {

namespace {

// Needs one name for each of the kUpdaterRows rows, as a missing entry would be a null pointer.
constexpr const char* kRowNames[kUpdaterRows] = {"txtLine0", "txtLine1", "txtLine2",  "txtLine3",
                                                 "txtLine4", "txtLine5", "txtLine6",  "txtLine7",
                                                 "txtLine8", "txtLine9", "txtLine10", "txtLine11"};
constexpr float kScreenDistance = 6.6f;

// The text screen: the title and the version at the top, the rows below, oldest line first.
bool WriteUpdaterScreen(const std::string& folder) {
  std::vector<SKitText> texts = {
      {"txtTitle", PVec3{-2.9f, 2.0f, 0.0f}, 1.2f, "/global/updater/title"},
      {"txtVersion", PVec3{1.4f, 2.0f, 0.0f}, 0.5f},
  };
  // Rows step down by 0.3, from 1.45 for row 0 to -1.85 for row 11.
  for (int i = 0; i < kUpdaterRows; ++i) {
    texts.push_back({kRowNames[i], PVec3{-2.9f, 1.45f - 0.3f * float(i), 0.0f}, 0.6f});
  }
  return WriteKitMenu(folder, kUpdaterScreen, {}, texts, {},
                      PUpdaterMenu::CreateNamed("updaterMenu"));
}

}  // namespace

bool WriteUpdaterLevel(const std::string& dataRoot) {
  const std::string folder = dataRoot + "levels/" + kUpdaterLevel + "/";
  bool ok =
      WriteKitBackdrop(folder, {10, 14, 26}, PVec3{0.0f, 0.0f, 5.0f}, PVec3{0.0f, 0.0f, 0.0f});
  PLayer* layer = PLayer::Create(kUpdaterLevel);
  layer->AddChild(PUpdaterLevelLocation::CreateNamed(kUpdaterLevel));
  // The call stands before ok so that it still runs after an earlier failure.
  ok = WriteKitLayer(folder, layer) && ok;
  ok = WriteUpdaterScreen(folder) && ok;
  PLayer* screen = PLayer::Create("commonScreenLayer");
  auto* camera = new PObject;
  camera->SetName(kScreenCamera);
  camera->CreateFrame();
  camera->SetPosition(PVec3{0.0f, 0.0f, kScreenDistance});
  camera->SetShape(CreatePCamera((std::string(kScreenCamera) + "Shape").c_str()));
  screen->AddChild(camera);
  POCharRef* menu = POCharRef::CreateNamed(kUpdaterScreen);
  menu->CreateFrame();
  menu->SetCharFileName(kUpdaterScreen);
  screen->AddChild(menu);
  // The dialogs must join the layer before WriteKitLayer, which writes the layer and then deletes
  // it.
  ok = WriteKitDialogs(folder, screen) && ok;
  return WriteKitLayer(folder, screen) && ok;
}

}  // namespace citygen
