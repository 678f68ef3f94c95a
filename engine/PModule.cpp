/*
 * Runs one frame of the loaded level by forwarding to the other masters. FrameMove advances the
 * level, then the main group, then the audio; Render prepares a camera and its background before
 * the level is drawn. The level is fetched from the main group view on each call, and its steps
 * are skipped while there is none.
 */
#include "engine/PModule.h"

#include "engine/IAudioMaster.h"
#include "engine/ICameraMaster.h"
#include "engine/IDebugMaster.h"
#include "engine/ILevelMaster.h"
#include "engine/game/IMainGroupView.h"
#include "engine/script/PEditorMaster.h"

float g_fLevelTimeScale = 1.0f;

void PModule::FrameMove(float dt) {
  if (GetMainGroupView().GetLevel() != nullptr) {
    // Only the level steps are scaled: at 0.5, a dt of 0.02 moves them by 0.01 while main group
    // and audio still get 0.02.
    UpdateLevel(dt * g_fLevelTimeScale);
    FrameMoveLevelHook(dt * g_fLevelTimeScale);
    FrameMoveMainGroup(dt);
  }
  AudioMaster().FrameMove(dt);
}

void PModule::FrameMoveEditor(float dt) { GetEditorMaster()->FrameMove(dt); }

void PModule::Render() {
  ICameraMaster& cameras = CameraMaster();
  PCamera* camera = cameras.GetCurrentCamera();
  if (camera == nullptr) {
    camera = cameras.MakeDefaultCameraCurrent();
  }
  if (camera != nullptr) {
    cameras.LookAtTarget(camera);
    cameras.OrthoNormalizeFrames(camera);
    if (cameras.BloomDebugMode() == 2) {
      cameras.KeepBackgroundForPostEffects(camera);
    } else if (!cameras.ClearSuppressed()) {
      cameras.ClearWithBackground(camera);
    }
  }
  DebugMaster().ResetFrameCounters();
  if (PLevel* level = GetMainGroupView().GetLevel()) {
    LevelMaster().RenderFrame(level);
  }
}

void PModule::PostRender() { GetMainGroupView().PostRender(); }

void PModule::UpdateLevel(float dt) {
  PLevel* level = GetMainGroupView().GetLevel();
  if (level != nullptr) {
    LevelMaster().ResetCharacterAnimControls(level);
  }
  CameraMaster().CountDownRunningTimer(dt);
  if (level != nullptr) {
    LevelMaster().MoveWorlds(level, dt);
  }
}

void PModule::FrameMoveMainGroup(float dt) { GetMainGroupView().FrameMove(dt); }
