#pragma once
#include <cstdint>

#include "services/input/ITouchHandler.h"
#include "services/input/PTouchStroke.h"
#include "core/PBaseArray.h"
#include "core/PVector.h"

// The one router of touch strokes. Each new stroke is offered to the registered handlers in
// list order; the first that claims it owns it. A stroke nobody claims stays with the master,
// which turns its own strokes into taps, double taps, long presses, tap-and-hold and
// two-finger values. While the touch lock is held new strokes are dropped and movements are
// ignored. Main thread only.
class PTouchMaster : public ITouchHandler {
 public:
  enum PressState { kPressNone = 0, kPressDown = 1, kPressLong = 2, kPressLongHeld = 3 };
  enum TapState {
    kTapIdle = 0,
    kTapJustEnded = 1,
    kTapHold = 2,
    kTapWaiting = 3,
    kTapSingle = 4,
    kTapDouble = 5,
  };
  static constexpr float kQuickTapSeconds = 0.3f;
  static constexpr float kDoubleTapSeconds = 0.5f;
  static constexpr std::uint32_t kLongPressMs = 1500;
  static constexpr float kLongPressSlop = 5.0f;  // pixels from the first point

  PTouchMaster();
  ~PTouchMaster() override;
  PTouchMaster(const PTouchMaster&) = delete;
  PTouchMaster& operator=(const PTouchMaster&) = delete;

  // The construction state again: strokes deleted, handlers forgotten (tests).
  void Reset();

  void AddHandler(ITouchHandler* handler, bool atFront);
  // Keeps the order of the rest. Live strokes the handler owned get no owner: their moves
  // and end reach nobody.
  void RemoveHandler(ITouchHandler* handler);
  bool HasHandler(ITouchHandler* handler) const;

  // Takes the stroke: deleted at once while locked, else offered to the handlers and kept.
  void AddStroke(PTouchStroke* stroke);
  void MoveStroke(int id, float x, float y, float z, std::uint32_t time);
  void EndStroke(int id);
  // Ends every own stroke, last first, as EndStroke does.
  void CancelOwnStrokes();

  PTouchStroke* FindStroke(int id) const;
  PTouchStroke* GetOwnStroke(int index) const;
  int GetOwnStrokeCount() const { return m_ownStrokes.GetCount(); }
  int GetStrokeCount() const { return m_allStrokes.GetCount(); }
  bool IsStrokeClaimedByOther(int id) const;

  void SetTapState(int state);
  int GetTapState() const { return m_tapState; }
  int GetPressState() const { return m_pressState; }
  int GetSlowRelease() const { return m_slowRelease; }
  int HasTwoStrokes() const { return m_twoStrokes; }
  int GetPrimaryStrokeId() const { return m_primaryId; }
  int GetOwnStrokeSnapshot() const { return m_ownCountSnapshot; }
  const PVec3& GetLastPoint() const { return m_lastPoint; }

  // Once per frame, at the end of the controller master's second phase.
  void Update();

  // Two-finger values; 0 unless the master owns exactly two strokes.
  PVec3 GetTwoFingerCenter() const;
  PVec3 GetTwoFingerMove() const;
  // |last0 - last1| - |previous0 - previous1|; 0 unless both strokes have two points.
  float GetPinchDelta() const;
  // The angle from (previous0 - previous1) to (last0 - last1), negative when it turns with a
  // positive z; 0 unless both strokes have two points, or while the fingers touch.
  float GetTwistAngle() const;
  PVec3 GetPrimaryMove() const;

  // The master's own handling of the strokes it claimed.
  int ClaimStroke(PTouchStroke* stroke) override;
  void OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) override;
  void OnStrokeEnded(int id) override;

 private:
  // last0 - last1 and previous0 - previous1 of the two own strokes; false unless there are
  // exactly two, each with two points.
  bool FingerSpans(PVec3& last, PVec3& previous) const;

  PBaseArray<ITouchHandler> m_handlers;
  PBaseArray<PTouchStroke> m_ownStrokes;
  PBaseArray<PTouchStroke> m_allStrokes;  // owns the strokes
  int m_twoStrokes = 0;
  int m_primaryId = 0;
  int m_slowRelease = 0;
  int m_pressState = kPressNone;
  int m_tapState = kTapIdle;
  int m_ownCountSnapshot = 0;
  float m_primaryStartTime = 0.0f;
  float m_firstTapTime = 0.0f;
  PVec3 m_lastPoint{0.0f, 0.0f, 0.0f};
  int m_updateSeen = 0;
};

// The process-wide touch master; null once it is gone.
PTouchMaster* GetTouchMaster();

// The touch lock: a process-wide counter; strokes are dropped while it is not 0.
void LockTouchInput();
// Decrements the counter when it is positive.
void UnlockTouchInput();
bool IsTouchInputLocked();
