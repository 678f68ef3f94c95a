#include "engine/PModule.h"

#include "engine/PNeighbourHooks.h"
#include "engine/script/PEditorMaster.h"
#include "scene/level/PMainGroup.h"

float g_fLevelTimeScale = 1.0f;

void PModule::FrameMove(float dt) {
  if (GetGlobalMainGroup()->GetLevel() != nullptr) {
    UpdateLevel(dt * g_fLevelTimeScale);
    FrameMoveLevelHook(dt * g_fLevelTimeScale);
    FrameMoveMainGroup(dt);
  }
  CallHook(g_AudioMasterHooks.frameMove, dt);
}

void PModule::FrameMoveEditor(float dt) { GetEditorMaster()->FrameMove(dt); }

void PModule::Render() {
  const SCameraMasterHooks& cameras = g_CameraMasterHooks;
  PCamera* camera = cameras.getCurrentCamera ? cameras.getCurrentCamera() : nullptr;
  if (camera == nullptr && cameras.makeDefaultCameraCurrent) {
    camera = cameras.makeDefaultCameraCurrent();
  }
  if (camera != nullptr) {
    CallHook(cameras.lookAtTarget, camera);
    CallHook(cameras.orthoNormalizeFrames, camera);
    if (cameras.bloomDebugMode && cameras.bloomDebugMode() == 2) {
      CallHook(cameras.keepBackgroundForPostEffects, camera);
    } else if (!(cameras.clearSuppressed && cameras.clearSuppressed())) {
      CallHook(cameras.clearWithBackground, camera);
    }
  }
  CallHook(g_DebugMasterHooks.resetFrameCounters);
  if (PLevel* level = GetGlobalMainGroup()->GetLevel()) {
    CallHook(g_LevelHooks.renderFrame, level);
  }
}

void PModule::PostRender() { GetGlobalMainGroup()->PostRender(); }

void PModule::UpdateLevel(float dt) {
  PLevel* level = GetGlobalMainGroup()->GetLevel();
  if (level != nullptr) {
    CallHook(g_LevelHooks.resetCharacterAnimControls, level);
  }
  CallHook(g_CameraMasterHooks.countDownRunningTimer, dt);
  if (level != nullptr) {
    CallHook(g_LevelHooks.moveWorlds, level, dt);
  }
}

void PModule::FrameMoveMainGroup(float dt) { GetGlobalMainGroup()->FrameMove(dt); }
