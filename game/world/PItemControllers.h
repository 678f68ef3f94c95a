#pragma once
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"
#include "engine/PNodePlain.h"

class PObject;
class POCharRef;

// The controllers through which the player drives an item once it is used.

// The base of the item controllers: start item, camera offset and zoom.
class PItemController : public PStateMachine {
  PNODE_CLASS(PItemController, PStateMachine)

 public:
  PNode* Clone(PNode* target) override;
  // Stores the camera's rotation offset while the item is controlled.
  void SetCameraRotationOffset(float offset);
  int GetIsStartItem() const { return m_isStartItem; }

  // Direct control by the player: begun by the action location, ended by the controller or
  // by leaving it.
  virtual void BeginControl() { m_controlling = true; }
  virtual bool IsControlling() const { return m_controlling; }
  virtual void Leave() { m_controlling = false; }

  // What the UFO character asks of the controller it serves: a UFO-carried item's own
  // controller (null: none hangs under the UFO), where the UFO flies while it controls,
  // whether it keeps the UFO from damage and whether it hides the UFO's beam.
  virtual PItemController* GetUFOAnchor() { return nullptr; }
  virtual PVec3 GetUFOTargetPosition();
  virtual bool ProtectsUFO() { return false; }
  virtual bool HidesUFOBeam() { return false; }
  // The object hung under the UFO with the controlled char ref (null: none).
  virtual PObject* GetKinematicAnchor() { return nullptr; }
  POCharRef* GetControlledCharRef() const;
  void SetControlledCharRef(POCharRef* charRef);

 private:
  friend struct PNodeDescriptionOf<PItemController>;
  int m_isStartItem = 0;
  float m_cameraRotationOffset = 0.0f;
  float m_autoZoomDist = 0.0f;
  bool m_controlling = false;
  PNodeHandle<POCharRef> m_controlled;
};

// Drives a car.
PNODE_PLAIN_CLASS(PCarController, PItemController, PItemController);

// Starts the engine of a parked vehicle.
PNODE_PLAIN_CLASS(PEngineStarter, PItemController, PItemController);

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
PNODE_PLAIN_CLASS(PCraneController, PCharRefController, PCharRefController);

// Flies the UFO.
PNODE_PLAIN_CLASS(PUFOItemController, PItemController, PItemController);

// Flies the UFO with a ball.
PNODE_PLAIN_CLASS(PUFOBallController, PUFOItemController, PUFOItemController);

// Flies the UFO with a debris ball.
PNODE_PLAIN_CLASS(PUFODebrisBallController, PUFOBallController, PUFOBallController);

// Flies the UFO with a magnet.
PNODE_PLAIN_CLASS(PUFOMagnetController, PUFOBallController, PUFOBallController);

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
PNODE_PLAIN_CLASS(PCarSwarm, PCarController, PCarController);
