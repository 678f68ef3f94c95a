/*
 * Plays a sheet of tiles on a plane by moving the plane's texture rectangle from tile to tile.
 * InitOnce finds the plane and counts the tiles, and entering ACTIVE shows the first tile.
 * FrameMove then advances the tile through Step and, when a display time is set, returns to
 * INACTIVE once it has passed. INACTIVE hides the plane and clears its texture name, so a texture
 * must be named again before the animation can move on.
 */
#include "gamemodule/PTileAnimator.h"

#include <algorithm>

#include "core/PRandom.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "gfx/shapes/PShapePlane.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PObject.h"

// The number rows write straight into the members without a range check, which is why the tile
// sides are tested again at setup, on activation and before each rectangle.
PNODE_DESCRIPTION(PTileAnimator) {
  using C = PTileAnimator;
  static const char* PlaneName(C & c) { return c.m_shapePlaneName.c_str(); }
  static void SetPlaneName(C & c, const char* name) { c.m_shapePlaneName = name; }
  // Attribute indices in their enumerated order; script pairs in the order of the rows.
  static constexpr PClassRow kRows[] = {
      Attr::Property<ATTRTYPE_FLOAT, "PeopleWidth", &C::m_peopleWidth, &C::m_peopleWidth>().Listed(
          3),
      Attr::Property<ATTRTYPE_INT, "PeopleCount", &C::m_peopleCount, &C::m_peopleCount>().Listed(4),
      Attr::Property<ATTRTYPE_STRING, "ShapePlaneName", &PlaneName, &SetPlaneName>().Listed(2),
      // A plane or None; another node is refused.
      Attr::Pair<"ShapePlane", &C::GetShapePlane, &C::SetShapePlane>(),
      Attr::Property<ATTRTYPE_INT, "NumXTiles", &C::m_numXTiles, &C::m_numXTiles>().Listed(5),
      Attr::Property<ATTRTYPE_INT, "NumYTiles", &C::m_numYTiles, &C::m_numYTiles>().Listed(6),
      Attr::Property<ATTRTYPE_INT, "NumCycles", &C::m_numCycles, &C::m_numCycles>().Listed(7),
      Attr::Property<ATTRTYPE_BOOL, "FadeIn", &C::m_fadeIn, &C::m_fadeIn>().Listed(8),
      Attr::Property<ATTRTYPE_BOOL, "FadeOut", &C::m_fadeOut, &C::m_fadeOut>().Listed(9),
      Attr::Property<ATTRTYPE_BOOL, "PingPong", &C::m_pingPong, &C::m_pingPong>().Listed(11),
      Attr::Property<ATTRTYPE_BOOL, "PlayForward", &C::m_playForward, &C::m_playForward>().Listed(
          10),
      Attr::Property<ATTRTYPE_FLOAT, "FadeTime", &C::m_fadeTime, &C::m_fadeTime>().Listed(12),
      Attr::Property<ATTRTYPE_FLOAT, "UpdateTime", &C::m_updateTime, &C::m_updateTime>().Listed(13),
      Attr::Property<ATTRTYPE_FLOAT, "DisplayTime", &C::m_displayTime, &C::m_displayTime>().Listed(
          14),
  };
  static constexpr PClassDescription kDescription{.typeName = "TileAnimator", .rows = kRows};
};
PNODE_DEFINE(PTileAnimator);

PTileAnimator::PTileAnimator() {
  // The order of these calls must match the state constants, since the code selects and compares
  // states by index.
  AddState("PTileAnimator::INACTIVE");
  AddState("PTileAnimator::ACTIVE");
  AddState("PTileAnimator::FADEIN");
  AddState("PTileAnimator::FADEOUT");
}

PTileAnimator::~PTileAnimator() = default;

PShapePlane* PTileAnimator::GetShapePlane() const { return m_plane.Get(); }

void PTileAnimator::SetShapePlane(PShapePlane* plane) { m_plane = plane; }

PNode* PTileAnimator::Clone(PNode* target) {
  return PCloneFromRows<PBehaviour>(*this, target, [](PTileAnimator& from, PTileAnimator& to) {
    // The clone points at the same plane as the original until its own InitOnce finds another by
    // name.
    to.m_plane = from.m_plane.Get();
  });
}

void PTileAnimator::ResetCounters() {
  m_updateTimer = 0.0f;
  m_displayTimer = 0.0f;
  m_tileIndex = 0;
}

void PTileAnimator::InitOnce(PDNode* group) {
  PStateMachine::InitOnce(group);
  // A script may set any side; the count stays within the sides a sheet may have.
  m_tileCount =
      HasTiles() ? std::min(m_numYTiles, kMaxTilesPerSide) * std::min(m_numXTiles, kMaxTilesPerSide)
                 : 0;
  // Without a plane name, the animator looks for a child that bears its own name.
  if (m_shapePlaneName.IsEmpty()) {
    m_shapePlaneName = GetName();
  }
  if (!m_shapePlaneName.IsEmpty() && group != nullptr) {
    PDNode* child = group->GetChildByName(m_shapePlaneName.c_str());
    // A missing child, or one that is no PObject, leaves a plane set earlier in place. An object
    // whose shape is not a plane clears it.
    if (child != nullptr && child->IsOfType(PObject::s_typeId)) {
      PShape* shape = static_cast<PObject*>(child)->GetShape();
      m_plane = shape != nullptr && shape->IsOfType(PShapePlane::s_typeId)
                    ? static_cast<PShapePlane*>(shape)
                    : nullptr;
    }
  }
  if (m_plane.Get() == nullptr) {
    SetActive(false);
    return;
  }
  // A sheet needs a column and a row: without them no rectangle is defined.
  if (!HasTiles()) {
    PENGINE_WARNING("tile animator '%s': %d x %d tiles, stays inactive", GetName(), m_numXTiles,
                    m_numYTiles);
    SetActive(false);
    return;
  }
  // A display time of 0 means no time limit, and such an animator starts by itself. Otherwise it
  // waits until its state is set to ACTIVE.
  if (m_displayTime == 0.0f) {
    SetStateIndex(ACTIVE);
  }
  m_tileOffset = RandomInt(0, m_peopleCount);
  if (m_peopleCount >= 1) {
    m_plane->SetUseDiffuseMaterial(1);
  }
}

void PTileAnimator::OnStateChanged() {
  PShapePlane* plane = m_plane.Get();
  const int state = GetStateIndex();
  if (state == INACTIVE) {
    if (plane != nullptr) {
      ResetCounters();
      plane->SetTextureName("");
      plane->SetVisible(0);
    }
  } else if (state == ACTIVE) {
    // Without a plane or a tile column and row there is nothing to show.
    if (plane == nullptr || !HasTiles()) {
      SetStateIndex(INACTIVE);
      return;
    }
    plane->SetVisible(1);
    // The counters go first, so that the rectangle below is that of tile 0. The direction is not
    // reset: a ping-pong stopped on its way back steps from 0 to -1, which turns into tile 1 going
    // forward.
    ResetCounters();
    SetTextureRect(m_tileIndex);
  }
}

void PTileAnimator::FrameMove(float dt) {
  PShapePlane* plane = m_plane.Get();
  // An empty texture name halts both timers, so the display time counts only while there is a
  // picture.
  if (GetStateIndex() != ACTIVE || plane == nullptr || plane->GetTextureName()[0] == '\0') {
    return;
  }
  Step(dt);
  if (m_displayTime > 0.0f) {
    m_displayTimer += dt;
    if (m_displayTimer > m_displayTime) {
      SetStateIndex(INACTIVE);
    }
  }
}

void PTileAnimator::Step(float dt) {
  // One tile has nothing to step to, and the ping-pong turn below would compute index -1 from it.
  if (m_tileCount < 2) {
    return;
  }
  m_updateTimer += dt;
  // The wait must be exceeded, not just reached. With an update time of 0.1 and frames of 0.04,
  // the tile changes on the third frame, at 0.12.
  if (!(m_updateTimer > m_updateTime)) {
    return;
  }
  if (m_playForward != 0) {
    ++m_tileIndex;
    if (m_tileIndex >= m_tileCount) {
      if (m_pingPong != 0) {
        // The turn skips the end tile, which has just been shown: four tiles run 0 1 2 3 2 1 0 1.
        m_tileIndex = m_tileCount - 2;
        m_playForward = 0;
      } else {
        m_tileIndex = 0;
      }
    }
  } else {
    --m_tileIndex;
    if (m_tileIndex < 0) {
      if (m_pingPong != 0) {
        m_tileIndex = 1;
        m_playForward = 1;
      } else {
        m_tileIndex = m_tileCount - 1;
      }
    }
  }
  SetTextureRect(m_tileIndex);
  // The timer restarts from zero and drops the excess, so a long frame moves by one tile at most.
  m_updateTimer = 0.0f;
}

void PTileAnimator::SetTextureRect(int tile) {
  PShapePlane* plane = m_plane.Get();
  if (plane == nullptr || !HasTiles()) {
    return;
  }
  const int row = tile % m_numYTiles;
  const int column = m_tileOffset + tile - m_numXTiles * row;
  const float du = 1.0f / float(m_numXTiles);
  const float dv = 1.0f / float(m_numYTiles);
  const float u = float(column) * du;
  const float v = float(row) * dv;
  float repeat = 1.0f;
  if (m_peopleCount > 0 && m_peopleWidth > 0.0f) {
    const PBoundingBox* box = plane->GetLocalBoundingBox();
    const float width = box->GetMax().x - box->GetMin().x;
    // The number of whole people widths that fit the plane, as a share of the people in the sheet:
    // a plane 10 wide with people 2 wide and a count of 4 gives 5 / 4 = 1.25. The cast drops
    // fractions, so no person is cut at the edge.
    repeat = float(int(width / m_peopleWidth)) / float(m_peopleCount);
  }
  // The horizontal edges are scaled by repeat and then each drawn in by kInset. With 4 columns,
  // column 1 and repeat 1, they span 0.25 to 0.5 before the inset.
  plane->uLeft = repeat * u + kInset;
  plane->uRight = repeat * (u + du) - kInset;
  plane->vTop = v + kInset;
  // The far edge moves with the near one rather than being inset.
  plane->vBottom = v + dv + kInset;
  // The new edges are handed to the plane together, once all four are set.
  plane->UpdateUVs();
}
