/*
 * Routes touch strokes to their owners and recognizes gestures in those that no handler claims.
 * AddStroke settles the owner once, and MoveStroke and EndStroke then look the stroke up by id and
 * call that owner. For its own strokes the master is the owner, and its callbacks record presses
 * and releases, while Update, once per frame, moves the press and tap states on with time. One
 * list owns all strokes and a second refers to the master's own, so a stroke must leave both
 * before it is deleted.
 */
#include "services/input/PTouchMaster.h"

#include <algorithm>
#include <cmath>

#include "core/PSystem.h"

namespace {

// A count, so locks nest: after two locks, one unlock still leaves input locked.
int g_touchLock = 0;
PTouchMaster* g_touchMaster = nullptr;

PVec3 Midpoint(const PVec3& a, const PVec3& b) {
  return PVec3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

}  // namespace

// The process's master: static lifetime, registered by its construction.
PTouchMaster g_TouchMaster;

PTouchMaster* GetTouchMaster() { return g_touchMaster; }

void LockTouchInput() { ++g_touchLock; }

void UnlockTouchInput() {
  if (g_touchLock > 0) {
    --g_touchLock;
  }
}

bool IsTouchInputLocked() { return g_touchLock != 0; }

// The first instance registers itself; a later one leaves the pointer alone, and its destructor
// does too.
PTouchMaster::PTouchMaster() {
  if (g_touchMaster == nullptr) {
    g_touchMaster = this;
  }
}

PTouchMaster::~PTouchMaster() {
  for (PTouchStroke* stroke : m_allStrokes) {
    delete stroke;
  }
  if (g_touchMaster == this) {
    g_touchMaster = nullptr;
  }
}

// Deletes through the owning list only, since the own strokes are also in it. The process-wide
// lock count is left as it is.
void PTouchMaster::Reset() {
  for (PTouchStroke* stroke : m_allStrokes) {
    delete stroke;
  }
  m_allStrokes.Clear();
  m_ownStrokes.Clear();
  m_handlers.Clear();
  m_twoStrokes = 0;
  m_primaryId = 0;
  m_slowRelease = 0;
  m_pressState = kPressNone;
  m_tapState = kTapIdle;
  m_ownCountSnapshot = 0;
  m_primaryStartTime = 0.0f;
  m_firstTapTime = 0.0f;
  m_lastPoint = PVec3{0.0f, 0.0f, 0.0f};
  m_updateSeen = 0;
}

void PTouchMaster::AddHandler(ITouchHandler* handler, bool atFront) {
  if (handler == nullptr) {
    return;
  }
  if (atFront) {
    m_handlers.Insert(0, handler);
  } else {
    m_handlers.Add(handler);
  }
}

void PTouchMaster::RemoveHandler(ITouchHandler* handler) {
  // AddHandler accepts a handler twice, so removal repeats until none is left. Clearing the owner
  // below keeps later moves and ends from calling a handler that may be gone.
  while (m_handlers.Remove(handler) != 0) {}
  for (PTouchStroke* stroke : m_allStrokes) {
    if (stroke->GetOwner() == handler) {
      stroke->SetOwner(nullptr);
    }
  }
}

bool PTouchMaster::HasHandler(ITouchHandler* handler) const {
  return m_handlers.IndexOf(handler) >= 0;
}

// Takes ownership in every case. Handlers are asked before the stroke is listed, so FindStroke
// can't find it yet from within ClaimStroke.
void PTouchMaster::AddStroke(PTouchStroke* stroke) {
  if (stroke == nullptr) {
    return;
  }
  if (IsTouchInputLocked()) {
    delete stroke;
    return;
  }
  ITouchHandler* owner = nullptr;
  for (ITouchHandler* handler : m_handlers) {
    if (handler->ClaimStroke(stroke) != 0) {
      owner = handler;
      break;
    }
  }
  if (owner == nullptr) {
    ClaimStroke(stroke);
    owner = this;
  }
  stroke->SetOwner(owner);
  m_allStrokes.Add(stroke);
}

void PTouchMaster::MoveStroke(int id, float x, float y, float z, std::uint32_t time) {
  if (IsTouchInputLocked()) {
    return;
  }
  PTouchStroke* stroke = FindStroke(id);
  if (stroke == nullptr || stroke->GetOwner() == nullptr) {
    return;
  }
  // The point isn't stored here: the owner has to add it to the stroke, as this class's
  // OnStrokeMoved does.
  stroke->GetOwner()->OnStrokeMoved(id, x, y, z, time);
}

void PTouchMaster::EndStroke(int id) {
  PTouchStroke* stroke = FindStroke(id);
  if (stroke == nullptr) {
    return;
  }
  ITouchHandler* owner = stroke->GetOwner();
  // Under the lock other handlers aren't told of the end, but the master's own handling still
  // runs; without it m_primaryId would go on naming a deleted stroke.
  if (owner != nullptr && (!IsTouchInputLocked() || owner == this)) {
    owner->OnStrokeEnded(id);
  }
  m_ownStrokes.Remove(stroke);  // never keep a deleted stroke listed
  m_allStrokes.Remove(stroke);
  delete stroke;
}

void PTouchMaster::CancelOwnStrokes() {
  // Goes backwards because EndStroke shortens the list; the inner check covers an end that removes
  // more than one entry.
  for (int i = m_ownStrokes.GetCount() - 1; i >= 0; --i) {
    if (i < m_ownStrokes.GetCount()) {
      EndStroke(m_ownStrokes[i]->GetId());
    }
  }
}

PTouchStroke* PTouchMaster::FindStroke(int id) const {
  for (PTouchStroke* stroke : m_allStrokes) {
    if (stroke->GetId() == id) {
      return stroke;
    }
  }
  return nullptr;
}

PTouchStroke* PTouchMaster::GetOwnStroke(int index) const {
  if (index < 0 || index >= m_ownStrokes.GetCount()) {
    return nullptr;
  }
  return m_ownStrokes[index];
}

bool PTouchMaster::IsStrokeClaimedByOther(int id) const {
  PTouchStroke* stroke = FindStroke(id);
  return stroke != nullptr && stroke->GetOwner() != nullptr && stroke->GetOwner() != this;
}

// Clearing m_updateSeen makes kTapJustEnded last through the next Update before it can turn into
// kTapWaiting.
void PTouchMaster::SetTapState(int state) {
  m_tapState = state;
  m_updateSeen = 0;
}

int PTouchMaster::ClaimStroke(PTouchStroke* stroke) {
  m_ownStrokes.Add(stroke);
  m_lastPoint = stroke->GetLastPoint();
  // Only a stroke that is alone becomes the primary, and id 0 means there is none. When the
  // primary lifts while a second finger stays, that finger isn't promoted.
  if (m_ownStrokes.GetCount() == 1 && m_primaryId == 0) {
    m_primaryId = stroke->GetId();
    m_pressState = kPressDown;
    m_primaryStartTime = GetTimeSeconds();
  }
  // True for exactly two; a third stroke clears it again.
  m_twoStrokes = m_ownStrokes.GetCount() == 2;
  return 1;
}

void PTouchMaster::OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) {
  PTouchStroke* stroke = FindStroke(id);
  if (stroke == nullptr) {
    return;
  }
  m_lastPoint = PVec3{x, y, z};
  stroke->SetLastTime(time);
  stroke->AddPoint(x, y, z);
}

void PTouchMaster::OnStrokeEnded(int id) {
  for (int i = 0; i < m_ownStrokes.GetCount(); ++i) {
    if (m_ownStrokes[i]->GetId() == id) {
      m_ownStrokes.RemoveAt(i);
      break;
    }
  }
  m_twoStrokes = m_ownStrokes.GetCount() == 2;
  if (id != m_primaryId) {
    return;
  }
  m_primaryId = 0;
  // Sorts the primary's release by its length. Example: down at 10.0 and up at 10.2 is under 0.3
  // s, so it counts as a first tap at 10.2. A second quick tap released at 10.6 comes 0.4 s later,
  // under 0.5, and makes a double tap. A release after a long press is neither a tap nor a slow
  // release.
  if (m_pressState != kPressLong && m_pressState != kPressLongHeld) {
    float now = GetTimeSeconds();
    if (now - m_primaryStartTime < kQuickTapSeconds) {
      if (m_tapState == kTapIdle) {
        m_firstTapTime = now;
        m_tapState = kTapJustEnded;
        m_updateSeen = 0;
      } else if (m_tapState == kTapJustEnded || m_tapState == kTapWaiting) {
        m_updateSeen = 0;
        m_tapState = now - m_firstTapTime < kDoubleTapSeconds ? kTapDouble : kTapIdle;
      }
    } else if (m_tapState == kTapHold) {
      // The end of a tap-and-hold returns here so that it doesn't also count as a slow release.
      m_tapState = kTapIdle;
      m_updateSeen = 0;
      return;
    } else {
      m_slowRelease = 1;
    }
  }
  // Ends a hold whose release was quick or followed a long press, as neither passes through the
  // branch above.
  if (m_tapState == kTapHold) {
    m_tapState = kTapIdle;
    m_updateSeen = 0;
  }
}

void PTouchMaster::Update() {
  m_slowRelease = 0;
  if (m_primaryId != 0) {
    // Tested before the check that sets kPressLong, so that state lasts from one Update to the
    // next.
    if (m_pressState == kPressLong) {
      m_pressState = kPressLongHeld;
    }
    PTouchStroke* primary = FindStroke(m_primaryId);
    if (m_pressState == kPressDown && primary != nullptr && primary->GetDuration() > kLongPressMs) {
      // Past 1500 ms the press is decided once. A finger 3 pixels from its start gives a long
      // press; one at 5 or more gives kPressNone.
      m_pressState = primary->GetStraightLength() < kLongPressSlop ? kPressLong : kPressNone;
    }
  } else {
    m_pressState = kPressNone;
  }

  // The first Update after a tap only sets m_updateSeen and the second moves on, so the state can
  // be read for a full frame wherever in the frame the tap ended.
  if (m_tapState == kTapJustEnded && m_updateSeen != 0) {
    m_tapState = kTapWaiting;
  } else if (m_tapState == kTapWaiting) {
    if (GetTimeSeconds() - m_firstTapTime > kDoubleTapSeconds) {
      // No second tap was completed in time: a finger that is down again means tap-and-hold,
      // otherwise it was a single tap.
      m_tapState = m_primaryId != 0 ? kTapHold : kTapSingle;
    }
  } else if (m_tapState == kTapSingle || m_tapState == kTapDouble) {
    // Both results are dropped at the Update after they were set, so a reader must look every
    // frame.
    m_tapState = kTapIdle;
  }
  m_ownCountSnapshot = m_ownStrokes.GetCount();
  m_updateSeen = 1;
}

PVec3 PTouchMaster::GetTwoFingerCenter() const {
  if (m_ownStrokes.GetCount() != 2) {
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  return Midpoint(m_ownStrokes[0]->GetLastPoint(), m_ownStrokes[1]->GetLastPoint());
}

// The mean of both last movements: (4,0) and (0,0) give (2,0), while opposite moves such as (3,0)
// and (-3,0) cancel out.
PVec3 PTouchMaster::GetTwoFingerMove() const {
  if (m_ownStrokes.GetCount() != 2) {
    return PVec3{0.0f, 0.0f, 0.0f};
  }
  return Midpoint(m_ownStrokes[0]->GetLastMovement(), m_ownStrokes[1]->GetLastMovement());
}

bool PTouchMaster::FingerSpans(PVec3& last, PVec3& previous) const {
  if (m_ownStrokes.GetCount() != 2) {
    return false;
  }
  const PTouchStroke* a = m_ownStrokes[0];
  const PTouchStroke* b = m_ownStrokes[1];
  if (!a->HasMoreThanOnePoint() || !b->HasMoreThanOnePoint()) {
    return false;
  }
  Vec3Sub(last, a->GetLastPoint(), b->GetLastPoint());
  Vec3Sub(previous, a->GetPreviousPoint(), b->GetPreviousPoint());
  return true;
}

float PTouchMaster::GetPinchDelta() const {
  PVec3 last, previous;
  if (!FingerSpans(last, previous)) {
    return 0.0f;
  }
  // Positive when the fingers spread: a distance going from 100 to 110 gives 10.
  return Vec3Length(last) - Vec3Length(previous);
}

float PTouchMaster::GetTwistAngle() const {
  PVec3 last, previous;
  if (!FingerSpans(last, previous)) {
    return 0.0f;
  }
  // Fingers on one spot have no direction to turn from.
  if (Vec3Length(last) <= 1e-6f || Vec3Length(previous) <= 1e-6f) {
    return 0.0f;
  }
  PVec3 p, l, cross;
  Vec3Normalize(p, previous);
  Vec3Normalize(l, last);
  // Rounding can take the dot product of two unit vectors just past 1, where acos gives NaN; hence
  // the clamp.
  float angle = std::acos(std::clamp(Vec3Dot(p, l), -1.0f, 1.0f));
  Vec3Cross(cross, previous, last);
  // acos has no sign, so the cross product supplies it: a turn from (1,0) to (0,1) has z = 1 and
  // gives about -1.57.
  return cross.z > 0.0f ? -angle : angle;
}

PVec3 PTouchMaster::GetPrimaryMove() const {
  PTouchStroke* primary = m_primaryId != 0 ? FindStroke(m_primaryId) : nullptr;
  return primary != nullptr ? primary->GetLastMovement() : PVec3{0.0f, 0.0f, 0.0f};
}
