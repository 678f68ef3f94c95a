#include "game/master/OstrelGameModule.h"

#include "core/PDataPaths.h"
#include "editor/PCementLevelLocation.h"
#include "render/rw/RtFileSystem.h"
#include "engine/PEngineLog.h"
#include "gamemodule/PLevelLocation.h"
#include "gfx/camera/PCamera.h"
#include "physics/level/PLevelPhysics.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/nodes/PObject.h"

namespace {

// The first camera among the direct children of group, or null.
PCamera* FindSceneCamera(PDNode* group) {
  for (int i = 0; group != nullptr && i < group->GetNumChildren(); ++i) {
    auto* object = dynamic_cast<PObject*>(group->GetChild(i));
    if (object == nullptr) {
      continue;
    }
    if (auto* camera = dynamic_cast<PCamera*>(object->GetShape())) {
      return camera;
    }
  }
  return nullptr;
}

}  // namespace

void OstrelGameModule::InitRun() {
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  if (level == nullptr) {
    return;
  }
  PString scene = level->GetDataPath();
  scene += kSceneName;
  scene += ".pra";
  if (!RwFileExists(scene.c_str())) {
    // A level of the level editor is its layers: it has no scene of its own.
    if (PCementLevelLocation::GetCurrentCementLevel() == nullptr) {
      PENGINE_WARNING("game module: level '%s' has no scene '%s'", level->GetName(), kSceneName);
    }
    return;
  }
  level->LoadScene(kSceneName);
}

void OstrelGameModule::Enter() {
  PGameModule::Enter();
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  // The level's physics starts from a reset, as a mission's start gives it: the joints are
  // built and every actor stands at its initial pose.
  if (PLevelPhysics* physics = level != nullptr ? GetLevelPhysicsOf(level) : nullptr) {
    physics->RequestReset();
  }
  if (level != nullptr) {
    m_walkers.Start(*level);
  }
  PLevelLocation* location = GetLevelLocation();
  if (location == nullptr || level == nullptr) {
    return;
  }
  m_quitAnswers.Start(*location);
  if (PCamera* camera = FindSceneCamera(level->GetMainGroup())) {
    location->GetCameraBlender().StartBlend(camera, 0.0f);
  }
}

void OstrelGameModule::Leave() {
  m_quitAnswers.Stop();
  m_walkers.Stop();
  PGameModule::Leave();
}
