#include "game/world/PItemControllers.h"

#include "game/world/PUFOCharacter.h"
#include "scene/chars/POCharRef.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PItemController) {
  using T = PItemController;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_isStartItem, &T::m_isStartItem>("IsStartItem").Listed(0),
      Attr::Float<&T::m_cameraRotationOffset, &T::SetCameraRotationOffset>("CameraRotationOffset")
          .Listed(1),
      Attr::Float<&T::m_autoZoomDist, &T::m_autoZoomDist>("AutoZoomDist").Listed(2),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ItemController",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PItemController);

PNode* PItemController::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PVec3 PItemController::GetUFOTargetPosition() {
  POCharRef* controlled = m_controlled.Get();
  PUFOCharacter* ufo = GetUFOCharacter();
  const PVec3 at = controlled != nullptr ? controlled->GetWorldPositionValue() : PVec3{};
  const float y = ufo != nullptr ? ufo->GetPosition().y : at.y;
  return PVec3{at.x, y, at.z};
}

void PItemController::SetCameraRotationOffset(float offset) { m_cameraRotationOffset = offset; }

PNODE_PLAIN_DEFINE(PCarController, PItemController, "CarController");

PNODE_PLAIN_DEFINE(PEngineStarter, PItemController, "EngineStarter");

PNODE_DESCRIPTION(PCharRefController) {
  using T = PCharRefController;
  static constexpr PClassRow kRows[] = {
      Attr::Bool<&T::m_moveable, &T::m_moveable>("Moveable").Listed(0),
      Attr::Float<&T::m_rotationStep, &T::m_rotationStep>("RotationStep").Listed(1),
      Attr::Bool<&T::m_discreteRotation, &T::m_discreteRotation>("DiscreteRotation").Listed(2),
      Attr::StringList<&T::m_allowedCharRefs, &T::m_allowedCharRefs>("AllowedCharRefs").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CharRefController",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCharRefController);

PNode* PCharRefController::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

PNODE_PLAIN_DEFINE(PCraneController, PCharRefController, "CraneController");

PNODE_PLAIN_DEFINE(PUFOItemController, PItemController, "UFOItemController");

PNODE_PLAIN_DEFINE(PUFOBallController, PUFOItemController, "UFOBallController");

PNODE_PLAIN_DEFINE(PUFODebrisBallController, PUFOBallController, "UFODebrisBallController");

PNODE_PLAIN_DEFINE(PUFOMagnetController, PUFOBallController, "UFOMagnetController");

PNODE_DESCRIPTION(PRollingBallController) {
  using T = PRollingBallController;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_forceMagnitudeStart, &T::m_forceMagnitudeStart>("ForceMagnitudeStart")
          .Listed(0),
      Attr::Float<&T::m_forceMagnitudeEnd, &T::m_forceMagnitudeEnd>("ForceMagnitudeEnd").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RollingBallController",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PRollingBallController);

PNode* PRollingBallController::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

PNODE_DESCRIPTION(PCarMagnet) {
  using T = PCarMagnet;
  static constexpr PClassRow kRows[] = {
      Attr::Float<&T::m_targetHeight, &T::m_targetHeight>("TargetHeight").Listed(0),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CarMagnet",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCarMagnet);

PNode* PCarMagnet::Clone(PNode* target) { return PCloneFromRows<PItemController>(*this, target); }

PNODE_PLAIN_DEFINE(PCarSwarm, PCarController, "CarSwarm");

POCharRef* PItemController::GetControlledCharRef() const { return m_controlled.Get(); }

void PItemController::SetControlledCharRef(POCharRef* charRef) { m_controlled = charRef; }
