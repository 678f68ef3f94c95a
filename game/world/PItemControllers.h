#pragma once
#include "core/PStringArray.h"
#include "engine/PStateMachine.h"

// The controllers through which the player drives an item once it is used.

// The base of the item controllers: start item, camera offset and zoom.
class PItemController : public PStateMachine {
  PNODE_CLASS(PItemController, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  // Stores the camera's rotation offset while the item is controlled.
  void SetCameraRotationOffset(float offset);

 private:
  friend struct PNodeDescriptionOf<PItemController>;
  int m_isStartItem = 0;
  float m_cameraRotationOffset = 0.0f;
  float m_autoZoomDist = 0.0f;
};

// Drives a car.
class PCarController : public PItemController {
  PNODE_CLASS(PCarController, PItemController)

 public:
  PNode* Clone(PNode* target) override;
};

// Starts the engine of a parked vehicle.
class PEngineStarter : public PItemController {
  PNODE_CLASS(PEngineStarter, PItemController)

 public:
  PNode* Clone(PNode* target) override;
};

// Moves and rotates a character of the level.
class PCharRefController : public PItemController {
  PNODE_CLASS(PCharRefController, PItemController)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PCharRefController>;
  int m_moveable = 0;
  float m_rotationStep = 0.0f;
  int m_discreteRotation = 0;
  PStringArray m_allowedCharRefs;
};

// Drives a crane.
class PCraneController : public PCharRefController {
  PNODE_CLASS(PCraneController, PCharRefController)

 public:
  PNode* Clone(PNode* target) override;
};

// Flies the UFO.
class PUFOItemController : public PItemController {
  PNODE_CLASS(PUFOItemController, PItemController)

 public:
  PNode* Clone(PNode* target) override;
};

// Flies the UFO with a ball.
class PUFOBallController : public PUFOItemController {
  PNODE_CLASS(PUFOBallController, PUFOItemController)

 public:
  PNode* Clone(PNode* target) override;
};

// Flies the UFO with a debris ball.
class PUFODebrisBallController : public PUFOBallController {
  PNODE_CLASS(PUFODebrisBallController, PUFOBallController)

 public:
  PNode* Clone(PNode* target) override;
};

// Flies the UFO with a magnet.
class PUFOMagnetController : public PUFOBallController {
  PNODE_CLASS(PUFOMagnetController, PUFOBallController)

 public:
  PNode* Clone(PNode* target) override;
};

// Pushes a rolling ball.
class PRollingBallController : public PItemController {
  PNODE_CLASS(PRollingBallController, PItemController)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PRollingBallController>;
  float m_forceMagnitudeStart = 0.0f;
  float m_forceMagnitudeEnd = 0.0f;
};

// Lifts the cars around it.
class PCarMagnet : public PItemController {
  PNODE_CLASS(PCarMagnet, PItemController)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PCarMagnet>;
  float m_targetHeight = 10.0f;
};

// Drives a swarm of cars.
class PCarSwarm : public PCarController {
  PNODE_CLASS(PCarSwarm, PCarController)

 public:
  PNode* Clone(PNode* target) override;
};
