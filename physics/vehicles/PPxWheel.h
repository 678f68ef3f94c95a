#pragma once
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"

class PObject;
class PPxShape;
class PPxVehicle;
class PSpecialFXTrigger;

// One wheel of a PPxVehicle: names its vehicle and its wheel object, carries the suspension
// and tyre settings the vehicle copies into the drive (and pushes later changes into it),
// writes the simulated wheel pose back to the wheel object after every step, picks the tyre
// type from driver kind and oil, and plays the wheel's skid and glue effects.
class PPxWheel : public PBehaviour {
  PNODE_CLASS(PPxWheel, PBehaviour)

 public:
  PPxWheel();
  PNode* Clone(PNode* target) override;
  void FinalCleanup() override;
  void PreInitOnce(PDNode* group) override;
  void PostInitOnce(PDNode* group) override;
  void ResetPhysics() override;
  void FrameMove(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Half the wheel object's world box height, and the box's width (0 without an object).
  virtual float GetRadius();
  virtual float GetWidth();

  // The drive index of a wheel at a local position: front (z >= 0) before rear, left
  // (x >= 0) before right.
  static int IndexOfPosition(const PVec3& p);

  void UpdateSuspension();
  void UpdateTyre();
  void UpdateTyreType();
  void SetOily(float value);
  float GetOily() const { return m_oil; }
  void OnVehicleBuilt();
  void StopEffects();
  bool IsGlued() const;
  // The simulated pose onto the wheel object.
  void UpdatePose();

  int GetIndex() const { return m_index; }
  const PVec3& GetWheelPosition() const { return m_position; }
  PObject* GetWheelObject() const { return m_wheelObject; }
  PPxVehicle* GetVehicle() const { return m_vehicle; }
  float GetWheelShapeMass() const;
  void SetTyreType(int type);
  int GetTyreType() const { return m_tyreType; }
  void SetLongitudinalStiffness(float value);
  void SetMaxCompression(float value);
  void SetMaxDroop(float value);
  void SetSpringStrength(float value);
  void SetSpringDamperRate(float value);

  // Attributes.
  float m_longitudinalStiffness = 10000.0f;
  PString m_vehicleName{"vehicle"};
  PString m_wheelObjectName{"wheel"};
  int m_tyreType = 0;
  float m_maxCompression = 0.3f;
  float m_maxDroop = 0.1f;
  float m_springStrength = 35000.0f;
  float m_springDamperRate = 1000.0f;
  float m_suspensionOffset = -0.2f;

 private:
  PPxVehicle* m_vehicle = nullptr;
  PObject* m_wheelObject = nullptr;
  PPxShape* m_wheelShape = nullptr;
  PVec3 m_position{0.0f, 0.0f, 0.0f};
  float m_oil = 0.0f;
  int m_initialTyreType = 0;
  int m_index = -1;
  PSpecialFXTrigger* m_skidTrigger = nullptr;
  PSpecialFXTrigger* m_glueTrigger = nullptr;
  bool m_listening = false;
};
