#pragma once
#include "engine/PNodeHandle.h"
#include "scene/nodes/PNodeHandleArray.h"
#include "scene/nodes/PObjSwitch.h"

class PLevelPhysics;
class PPxActor;
class PPxController;
class PPxJoint;
class PxRigidDynamic;

// A switch between two variants of one destructible thing: the intact child ("intact..."),
// which holds the actor that takes the damage, and the debris child ("debris..."), whose
// actors are the loose pieces. When the intact actor's health runs out, or when game code
// asks, the debris takes the intact object's place after the next physics step: each piece
// is put where the intact object now stands relative to where it stood at the start, and
// takes over the intact body's velocities. A physics reset brings the intact variant back at
// once.
class PDebrisSwitch : public PObjSwitch {
  PNODE_CLASS(PDebrisSwitch, PObjSwitch)

 public:
  PNode* Clone(PNode* target) override;
  // Stops listening (level physics, intact actor, its joints) and leaves the post-physics list.
  void FinalCleanup() override;
  // Finds the two children, makes the pieces damage-free debris (group 6), shows the intact
  // child and listens to ePrePhysicsReset on the level physics.
  void InitOnce(PDNode* group) override;
  // Finds the intact actor, or else the character controller named like one of the intact
  // child's objects (its size object then places the pieces); listens to the actor's health
  // (AutoSwitchOnTouchForce) and its joints' breaks, except while a level-editor level is
  // played.
  void PostInitOnce(PDNode* group) override;
  // The intact variant back at once.
  void ResetPhysics() override;
  // After the physics step: shows the selected child; for the debris, places the pieces.
  void FrameMovePhysics(float dt) override;
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // Selects the child (ignored when current, negative or out of range) with the switched
  // notification; the children change in the next post-physics pass.
  void SetWhich(int index) override;

  void SwitchToDebris() { SetWhich(m_debrisIndex); }
  void SetAutoSwitchOnTouchForce(int value);
  int GetAutoSwitchOnTouchForce() const { return m_autoSwitchOnTouchForce; }

  int GetDebrisIndex() const { return m_debrisIndex; }
  int GetIntactIndex() const { return m_intactIndex; }
  int GetShownIndex() const { return m_shownIndex; }
  PPxActor* GetIntactActor() const;
  PPxController* GetIntactController() const;
  PObject* GetReferenceObject() const { return m_referenceObject.Get(); }
  bool IsOnPostPhysicsList() const { return m_onPostPhysicsList; }

  // The gravity setting of pieces that take over velocities (program-wide, true at start;
  // the credits sequence turns it off while it runs).
  static void SetDebrisGravity(bool on);
  static bool GetDebrisGravity();

  int m_autoSwitchOnTouchForce = 1;

 private:
  void LeavePostPhysicsList();
  void ListenToHealth(bool listen);
  // The body whose velocities the pieces take over: the intact actor's, else the controller's.
  PxRigidDynamic* GetIntactBody() const;

  int m_debrisIndex = -1;
  int m_intactIndex = -1;
  PNodeHandle<PObject> m_debrisChild;
  PNodeHandle<PObject> m_referenceObject;
  PNodeHandle<PPxActor> m_intactActor;
  PNodeHandle<PPxController> m_intactController;
  int m_shownIndex = -1;
  bool m_onPostPhysicsList = false;
  bool m_healthListening = false;
  PNodeHandle<PLevelPhysics> m_listenedPhysics;
  PNodeHandleArray<PPxJoint> m_listenedJoints;
};
