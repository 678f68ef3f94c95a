#pragma once
#include "core/PString.h"
#include "engine/PContentLimits.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PShapePlane;

// Animates a textured plane through the tiles of its texture sheet: every UpdateTime seconds
// the plane's texture rectangle moves to the next tile, forward, backward or back and forth.
// Crowds painted on planes use it: a random tile offset keeps neighbouring crowds out of
// step, and the people count and width repeat the picture across a wide plane. With a
// display time it switches itself off after that long. A sheet without a tile column or row
// leaves the animator inactive. Main thread only.
class PTileAnimator : public PStateMachine {
  PNODE_CLASS(PTileAnimator, PStateMachine)

 public:
  enum { INACTIVE = 0, ACTIVE = 1, FADEIN = 2, FADEOUT = 3 };
  // The rectangle's inset from the tile's edges.
  static constexpr float kInset = 0.01f;

  // The four states; no transition lists.
  PTileAnimator();
  ~PTileAnimator() override;

  // The plane reference and every attribute; the counters start fresh.
  PNode* Clone(PNode* target) override;
  void PreInitOnce(PDNode*) override {}
  // The machine's pass; the tile count, the plane from the group's child ShapePlaneName (the
  // own name when empty), ACTIVE unless a display time is set, the random tile offset.
  void InitOnce(PDNode* group) override;
  // Empty: the behaviour's initialisation does not run.
  void PostInitOnce(PDNode*) override {}
  // In ACTIVE with a textured plane: the step, then the display time.
  void FrameMove(float dt) override;
  // INACTIVE clears and hides the plane, ACTIVE shows it at tile 0; no state event.
  void OnStateChanged() override;

  // Nothing below two tiles; else the next tile once the timer passes UpdateTime (the
  // remainder of that frame is dropped).
  void Step(float dt);
  // The plane's rectangle for tile i (nothing without a plane or with a tile column or row
  // count below 1).
  void SetTextureRect(int tile);

  PShapePlane* GetShapePlane() const;
  void SetShapePlane(PShapePlane* plane);
  int GetTileCount() const { return m_tileCount; }
  int GetTileIndex() const { return m_tileIndex; }
  int GetTileOffset() const { return m_tileOffset; }
  // Columns and rows of a sheet at most.
  static constexpr int kMaxTilesPerSide = ContentCountLimit("NumXTiles");
  static_assert(ContentCountLimit("NumYTiles") == kMaxTilesPerSide);

  // Attributes.
  PString m_shapePlaneName;
  float m_peopleWidth = 0.0f;
  int m_peopleCount = 0;
  int m_numXTiles = 0;
  int m_numYTiles = 0;
  int m_numCycles = 0;
  int m_fadeIn = 0;
  int m_fadeOut = 0;
  int m_playForward = 1;
  int m_pingPong = 0;
  float m_fadeTime = 0.0f;
  float m_updateTime = 0.5f;
  float m_displayTime = 0.0f;

 private:
  bool HasTiles() const { return m_numXTiles >= 1 && m_numYTiles >= 1; }
  void ResetCounters();

  PNodeHandle<PShapePlane> m_plane;
  int m_tileCount = 0;
  int m_tileIndex = 0;
  int m_tileOffset = 0;
  float m_updateTimer = 0.0f;
  float m_displayTimer = 0.0f;
};
