#pragma once
#include "gamemodule/PMenuCharacter.h"
#include "gfx/camera/PCamera.h"
#include "game/world/PXRayHelper.h"
#include "scene/nodes/PObject.h"
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "engine/PNodePlain.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "scene/nodes/PNodeHandleArray.h"

// The credits level location and its pages.

class PCreditBlock;
class PPxActor;

// The credits: page by page, four boards lettered with a title and up to three names fall
// onto a random building while a camera looks on from a random side; white fades between the
// pages, a logo screen at the end, then the main menu. Debris floats while the credits run.
class PCredits : public POstrelLevelLocation {
  PNODE_CLASS(PCredits, POstrelLevelLocation)

 public:
  enum { START = 0, INIT_CREDITBLOCK = 1, SHOW_CREDITBLOCK = 2, SHOW_PARTNER_LOGO = 3, FINISH = 4 };
  static constexpr int kBoards = 4;
  static constexpr float kPageSeconds = 9.6f;
  static constexpr float kLogoSeconds = 5.0f;
  static constexpr int kSkipButton = 24;

  // Help off (outside played editor levels) and debris without gravity while it lives.
  PCredits();
  ~PCredits() override;
  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void FrameMovePhysics(float dt) override { PostPhysicsUpdate(dt); }
  void OnStateChanged() override;
  void FinalCleanup() override;

  // The page flow over the loading screen's fades, after every physics step.
  void PostPhysicsUpdate(float dt);
  void PickCameraView();
  void ReturnToMainMenu();

  // The level's buildings add themselves as they come up.
  void AddBuilding(PDNode* building);
  PNodeHandleArray<PDNode>& GetBuildings() { return m_buildings; }
  PBaseArray<PCreditBlock>& GetBlocks() { return m_blocks; }
  PNodeHandleArray<PObject>& GetBoards() { return m_boards; }
  int GetBlockIndex() const { return m_blockIndex; }
  PCreditBlock* GetCurrentBlock() const { return m_currentBlock; }
  PCamera* GetCreditsCamera() const { return m_camera.Get(); }
  float GetCameraDistance() const { return m_cameraDistance; }
  const PVec3& GetCameraDirection() const { return m_cameraDirection; }
  // Pages shown so far (entered SHOW_CREDITBLOCK).
  int GetPagesShown() const { return m_pagesShown; }

 private:
  PBaseArray<PCreditBlock> m_blocks;
  PNodeHandleArray<PObject> m_boards;
  int m_blockIndex = 0;
  PCreditBlock* m_currentBlock = nullptr;
  PNodeHandle<PCamera> m_camera;
  PNodeHandleArray<PDNode> m_buildings;
  float m_cameraDistance = 20.0f;
  PVec3 m_cameraDirection{0.0f, 0.0f, 0.0f};
  PNodeHandle<PXRayHelper> m_xray;
  PNodeHandle<PMenuCharacter> m_logoMenu;
  PNodeHandle<PDNode> m_postPhysicsGroup;
  bool m_settingsHeld = false;
  int m_pagesShown = 0;
};

// One page of the credits: a heading and its lines.
class PCreditBlock : public PBehaviour {
  PNODE_CLASS(PCreditBlock, PBehaviour)

 public:
  PNode* Clone(PNode* target) override;
  // Lays the boards out over a random building's base decal and drops them; false (nothing
  // laid out) without a building with a base decal.
  bool Show(PCredits* credits);
  // The mean world position of the boards in use.
  PVec3 GetCentre();
  // The boards on show are kept awake.
  void FrameMove(float dt) override;

  const PString& GetTitle() const { return m_title; }
  const PStringArray& GetNames() const { return m_names; }
  void SetTitle(const char* title) { m_title = title; }
  void AddName(const char* name) { m_names.Add(name); }
  // Boards in use on the last Show.
  int GetBoardsInUse() const;

 private:
  friend struct PNodeDescriptionOf<PCreditBlock>;
  friend class PCredits;
  PString m_title;
  PStringArray m_names;
  PCredits* m_credits = nullptr;
  PBaseArray<PPxActor> m_actors;
  bool m_inUse[PCredits::kBoards] = {};
  bool m_synced[PCredits::kBoards] = {};
};
