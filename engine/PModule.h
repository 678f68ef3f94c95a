#pragma once
#include "core/PString.h"
#include "engine/PBehaviour.h"

// The unit the engine master moves and renders every frame; exactly one module is current
// at a time (TorvaMaster::SetCurrentModule). A module moves the main group's level and the
// main group, renders the level through the current camera and drives the editor. The
// game's module derives from it. A module is inactive until Enter and again after Leave.
// Main thread only.
class PModule : public PBehaviour {
 public:
  PModule() = default;
  ~PModule() override = default;

  void InitRun() override {}
  // With a level in the main group: UpdateLevel and FrameMoveLevelHook with dt x the level
  // time scale, then FrameMoveMainGroup(dt). Always the audio master's frame move.
  void FrameMove(float dt) override;

  // Called by the game master at start.
  virtual void Setup() {}
  virtual void Enter() { m_active = 1; }
  virtual void Leave() { m_active = 0; }
  // The main group's post-render step.
  virtual void PostRender();
  // Moves the editor master by dt.
  virtual void FrameMoveEditor(float dt);
  // The current camera (else the default one made current) turned to its target, its target
  // cleared (or its background kept for the post effects), the debug counters reset, then
  // the level's frame when a level is loaded.
  virtual void Render();
  // Called by the game master at shutdown.
  virtual void Release() {}
  // Answers 0; nothing consults it.
  virtual int ReservedQuery() { return 0; }
  // The level's characters' animation controls reset, the camera master's running timer
  // counted down, every world moved.
  virtual void UpdateLevel(float dt);
  virtual void FrameMoveLevelHook(float dt) {}
  // Moves the main group's level by dt.
  virtual void FrameMoveMainGroup(float dt);

  void SetModuleName(const char* name) { m_moduleName = name; }
  const PString& GetModuleName() const { return m_moduleName; }
  // 1 between Enter and Leave.
  int IsActive() const { return m_active; }

 private:
  PString m_moduleName;
  int m_active = 0;
};

// The level time scale: 1.0.
extern float g_fLevelTimeScale;
