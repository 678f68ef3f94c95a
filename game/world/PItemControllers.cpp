#include "game/world/PItemControllers.h"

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

void PItemController::SetCameraRotationOffset(float offset) { m_cameraRotationOffset = offset; }

PNODE_DESCRIPTION(PCarController) {
  static constexpr PClassDescription kDescription{
      .typeName = "CarController",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCarController);

PNode* PCarController::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

PNODE_DESCRIPTION(PEngineStarter) {
  static constexpr PClassDescription kDescription{
      .typeName = "EngineStarter",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PEngineStarter);

PNode* PEngineStarter::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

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

PNODE_DESCRIPTION(PCraneController) {
  static constexpr PClassDescription kDescription{
      .typeName = "CraneController",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCraneController);

PNode* PCraneController::Clone(PNode* target) {
  return PCloneFromRows<PCharRefController>(*this, target);
}

PNODE_DESCRIPTION(PUFOItemController) {
  static constexpr PClassDescription kDescription{
      .typeName = "UFOItemController",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PUFOItemController);

PNode* PUFOItemController::Clone(PNode* target) {
  return PCloneFromRows<PItemController>(*this, target);
}

PNODE_DESCRIPTION(PUFOBallController) {
  static constexpr PClassDescription kDescription{
      .typeName = "UFOBallController",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PUFOBallController);

PNode* PUFOBallController::Clone(PNode* target) {
  return PCloneFromRows<PUFOItemController>(*this, target);
}

PNODE_DESCRIPTION(PUFODebrisBallController) {
  static constexpr PClassDescription kDescription{
      .typeName = "UFODebrisBallController",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PUFODebrisBallController);

PNode* PUFODebrisBallController::Clone(PNode* target) {
  return PCloneFromRows<PUFOBallController>(*this, target);
}

PNODE_DESCRIPTION(PUFOMagnetController) {
  static constexpr PClassDescription kDescription{
      .typeName = "UFOMagnetController",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PUFOMagnetController);

PNode* PUFOMagnetController::Clone(PNode* target) {
  return PCloneFromRows<PUFOBallController>(*this, target);
}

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

PNODE_DESCRIPTION(PCarSwarm) {
  static constexpr PClassDescription kDescription{
      .typeName = "CarSwarm",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCarSwarm);

PNode* PCarSwarm::Clone(PNode* target) { return PCloneFromRows<PCarController>(*this, target); }
