/*
 * Turns touch master strokes into an item's touch calls, mapping each screen point into the layer
 * first; a stroke that can't be mapped is left unclaimed.
 */
#include "ui/menu/PMenuItemTouch.h"

#include "scene/level/PScreenGroup.h"
#include "services/input/PTouchMaster.h"
#include "services/input/PTouchStroke.h"
#include "ui/menu/PMenuHelper.h"

// Leaves here too, so the master's list doesn't keep a pointer to a destroyed handler.
PMenuItemTouch::~PMenuItemTouch() { LeaveTouchMaster(); }

bool PMenuItemTouch::MapToLayer(float x, float y, PVec3& out) {
  PLevelScreens* screens = GetCurrentLevelScreens();
  return screens != nullptr && screens->ScreenToLayer(PVec2{x, y}, out) != 0;
}

int PMenuItemTouch::ClaimStroke(PTouchStroke* stroke) {
  if (stroke == nullptr) {
    return 0;
  }
  const PVec3 screen = stroke->GetLastPoint();
  PVec3 point{};
  if (!MapToLayer(screen.x, screen.y, point)) {
    return 0;
  }
  return TouchBegin(stroke->GetId(), point) != 0 ? 1 : 0;
}

void PMenuItemTouch::OnStrokeMoved(int id, float x, float y, float z, std::uint32_t time) {
  PVec3 point{};
  // A move that can't be mapped is dropped, while the end needs no point and always reaches the
  // item.
  if (MapToLayer(x, y, point)) {
    TouchMove(id, point);
  }
}

void PMenuItemTouch::OnStrokeEnded(int id) { TouchEnd(id); }

void PMenuItemTouch::JoinTouchMaster() {
  PTouchMaster* master = GetTouchMaster();
  if (master != nullptr && !m_joined) {
    master->AddHandler(this, false);
    m_joined = true;
  }
}

void PMenuItemTouch::LeaveTouchMaster() {
  // Makes a second call harmless, such as clean-up followed by the destructor.
  if (!m_joined) {
    return;
  }
  m_joined = false;
  if (PTouchMaster* master = GetTouchMaster()) {
    master->RemoveHandler(this);
  }
}
