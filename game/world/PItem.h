#pragma once
#include "core/PBaseArray.h"
#include "core/PMatrix.h"
#include "core/PQuat.h"
#include "core/PVector.h"
#include "engine/PNodeHandle.h"
#include "engine/PStateMachine.h"

class PBoundingBox;
class PCharacter;
class PLevelPhysics;
class PObjSwitch;
class POCharRef;
class PPxActor;

// Something the player places in the city: held by the cursor (grabbed) or lying in the world
// (dropped). It drives its char ref (the item's model with its physics actors) and knows
// whether the spot its "itemGrabbed" box covers is free. Main thread only.
class PItem : public PStateMachine {
  PNODE_CLASS(PItem, PStateMachine)

 public:
  enum { ITEM_GRABBED = 0, ITEM_DROPPED = 1 };
  // The collision groups of a held item and of an item at rest.
  static constexpr int kGrabbedGroup = 10;
  static constexpr int kDroppedGroup = 11;
  // Groups a placed item may always overlap: besides the two above, group 5 and group 21.
  static constexpr int kFreeGroupA = 5;
  static constexpr int kFreeGroupB = 21;
  static constexpr const char* kSwitchName = "itemSwitch";
  static constexpr const char* kGrabbedName = "itemGrabbed";

  PItem();
  ~PItem() override;

  PNode* Clone(PNode* target) override;
  // The state machine's; the char ref bound (its root actor, vertical offset, "itemSwitch"),
  // collision groups 11 and ePhysicsReset heard on the level physics.
  void InitOnce(PDNode* group) override;
  // The ePhysicsReset registration removed, then the state machine's.
  void FinalCleanup() override;
  // ePhysicsReset is handled and goes no further; the rest to the default handling.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // Put down: with restore, an item without actor goes back to where it was last placed;
  // then a grabbed item becomes dropped.
  virtual void Drop(bool restore);
  // The placement test: true when the "itemGrabbed" box overlaps only shapes of the groups
  // 5, 10, 21 and ValidIntersectGroup (or the item has no switch, or the box is empty).
  virtual bool CanBeDropped();
  // The char ref takes the actor's initial local matrix.
  virtual void ResetTransform();
  // Vertical offset := minus the lower y of the actor's local box.
  virtual void CaptureYOffset();

  void Grab();
  // While grabbed, the char ref is shown or hidden.
  void SetGrabbedVisible(bool visible);
  void SetPlacedPosition(const PVec3& position);
  void SetPlacedRotation(const PQuat& rotation);
  // The world box of the switch's "itemGrabbed" child, or of the char ref without a switch.
  void GetGrabbedBox(PBoundingBox& box);
  // Binds a freshly cloned char ref as InitOnce binds the entity's.
  void AttachCharRef(POCharRef* charRef);
  // Every actor of the character in group 0, 10 or 11 moves to the group.
  void SetCollisionGroups(int group);

  // One bit per collision group, all set but those of 5, 10, 21 and validGroup (-1: none).
  static unsigned PlacementQueryMask(int validGroup);

  POCharRef* GetCharRef() const;
  PPxActor* GetActor() const;
  PCharacter* GetCharacter() const;
  PObjSwitch* GetItemSwitch() const;
  float GetYOffset() const { return m_yOffset; }
  const PMatrix& GetPlacedMatrix() const { return m_placedMatrix; }

  int GetPlaceable() const { return m_placeable; }
  void SetPlaceable(int placeable) { m_placeable = placeable != 0 ? 1 : 0; }
  float GetRotationStep() const { return m_rotationStep; }
  void SetRotationStep(float step) { m_rotationStep = step; }
  int GetValidIntersectGroup() const { return m_validIntersectGroup; }
  void SetValidIntersectGroup(int group) { m_validIntersectGroup = group; }

 protected:
  PLevelPhysics* GetPhysics() const;
  void SetYOffsetValue(float offset) { m_yOffset = offset; }

 private:
  friend struct PNodeDescriptionOf<PItem>;
  void BindCharRef(POCharRef* charRef);
  void Freeze();
  void Release();

  PNodeHandle<POCharRef> m_charRef;
  PNodeHandle<PPxActor> m_actor;
  PNodeHandle<PObjSwitch> m_switch;
  PNodeHandle<PLevelPhysics> m_physicsListened;
  float m_yOffset = 0.0f;
  PMatrix m_initialMatrix;
  PMatrix m_placedMatrix;

  int m_placeable = 1;
  float m_rotationStep = 45.0f;
  int m_validIntersectGroup = -1;
};

// Every physics actor below the node (the node itself included), depth first.
void CollectItemActors(PDNode* node, PBaseArray<PPxActor>& out);
