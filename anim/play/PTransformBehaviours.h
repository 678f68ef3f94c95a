#pragma once
#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PBehaviour.h"
#include "engine/PNodeHandle.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"

// One end of a transform behaviour: a node named by layer, char ref and object names, and
// what those names resolved to. Nothing is owned.
class PTransformHelper {
 public:
  virtual ~PTransformHelper() = default;

  // Resolves the names for the owning behaviour: the group is the owner's, or the current
  // level's layer of LayerName; the char ref the group's node of CharRefName; the object the
  // node of ObjectName in the char ref's character (else in the group). Without a char ref
  // name, an owner living in a character resolves to that character's char ref. Nothing
  // when all three names are empty.
  void Resolve(PBehaviour* owner);
  // The resolved char ref, else the resolved object when it is a char ref, else null.
  POCharRef* GetCharRef() const;
  // The world position of the resolved object, else of the char ref; false with neither.
  bool GetPosition(PVec3& out) const;
  bool IsEmpty() const {
    return m_layerName.IsEmpty() && m_charRefName.IsEmpty() && m_objectName.IsEmpty();
  }
  // Names and resolved nodes from another end.
  void CopyFrom(const PTransformHelper& other);

  PNode* GetObject() const { return m_object.Get(); }
  POCharRef* GetResolvedCharRef() const { return m_charRef.Get(); }

  PString m_layerName;
  PString m_charRefName;
  PString m_objectName;

 private:
  PNodeHandle<PNode> m_object;
  PNodeHandle<POCharRef> m_charRef;
  PNodeHandle<PBehaviour> m_owner;
};

// Copies position, scale, orientation and visibility from a source object to a destination
// object every frame, and puts the destination back where it found it when switched off.
class PTransformObject : public PBehaviour {
  PNODE_CLASS(PTransformObject, PBehaviour)

 public:
  // The behaviour's clone, then both ends' names and resolved nodes; flags set at
  // activation and the saved transform are not copied.
  PNode* Clone(PNode* target) override;
  // Both ends resolved; missing nodes switch the behaviour off; otherwise the destination's
  // transform is saved and the behaviour switched off and on (which runs OnActivate).
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  // Resolves again, saves the destination and registers with the char refs involved.
  void OnActivate() override;
  // Restores the destination (while initialised and not being cleaned up) and undoes the
  // registrations.
  void OnDeactivate() override;

  // 0 when either end names nothing, else 1.
  int IsConnected() const { return m_source.IsEmpty() || m_destination.IsEmpty() ? 0 : 1; }
  PObject* GetSrcObject() const;
  PObject* GetDstObject() const;
  POCharRef* GetDstCharRef() const { return m_destination.GetCharRef(); }
  PTransformHelper& GetSource() { return m_source; }
  PTransformHelper& GetDestination() { return m_destination; }

  void SetSrcObjectName(const char* name) { m_source.m_objectName = name; }
  const PString& GetSrcObjectName() const { return m_source.m_objectName; }
  void SetSrcLayerName(const char* name) { m_source.m_layerName = name; }
  const PString& GetSrcLayerName() const { return m_source.m_layerName; }
  void SetSrcCharRefName(const char* name) { m_source.m_charRefName = name; }
  const PString& GetSrcCharRefName() const { return m_source.m_charRefName; }
  void SetDstObjectName(const char* name) { m_destination.m_objectName = name; }
  const PString& GetDstObjectName() const { return m_destination.m_objectName; }
  void SetDstLayerName(const char* name) { m_destination.m_layerName = name; }
  const PString& GetDstLayerName() const { return m_destination.m_layerName; }
  void SetDstCharRefName(const char* name) { m_destination.m_charRefName = name; }
  const PString& GetDstCharRefName() const { return m_destination.m_charRefName; }
  void SetRenderDstCharRefIntoScreen(int on) { m_renderDstCharRefIntoScreen = on; }
  int GetRenderDstCharRefIntoScreen() const { return m_renderDstCharRefIntoScreen; }
  void SetLocalOrientation(int on) { m_localOrientation = on; }
  int GetLocalOrientation() const { return m_localOrientation; }
  void SetLocalScale(int on) { m_localScale = on; }
  int GetLocalScale() const { return m_localScale; }
  void SetPosition(int on) { m_position = on; }
  int GetPosition() const { return m_position; }
  void SetActiveInsideCutscenes(int on) { m_activeInsideCutscenes = on; }
  int GetActiveInsideCutscenes() const { return m_activeInsideCutscenes; }

 protected:
  // Resolves both ends (source first, then destination, or the other way round).
  void ResolveEnds(bool sourceFirst);

 private:
  void SaveDestination();

  PTransformHelper m_source;
  PTransformHelper m_destination;
  int m_renderDstCharRefIntoScreen = 0;
  int m_localOrientation = 0;
  int m_localScale = 0;
  int m_position = 1;
  PQuat m_savedRotation{0.0f, 0.0f, 0.0f, 1.0f};
  PVec3 m_savedPosition{0.0f, 0.0f, 0.0f};
  PVec3 m_savedScale{0.0f, 0.0f, 0.0f};
  int m_savedVisible = 0;
  // Registered with: the destination's char ref, the source's char ref, the destination
  // object and the source object (the last two when they are char refs).
  PNodeHandle<POCharRef> m_registered[4];
  int m_activeInsideCutscenes = 1;
};

// Turns its destination towards its source every frame; with Scale it also stretches the
// destination's local z axis to the distance.
class PAimConstraintBehaviour : public PTransformObject {
  PNODE_CLASS(PAimConstraintBehaviour, PTransformObject)

 public:
  PNode* Clone(PNode* target) override;
  // The plain behaviour's pass only.
  void InitOnce(PDNode* group) override { PBehaviour::InitOnce(group); }
  // Local z along source − destination (world y kept as up where it can be); with Scale the
  // scale (1, 1, max(distance, 0.01)).
  void FrameMove(float dt) override;

  void SetScale(int on) { m_scale = on; }
  int GetScale() const { return m_scale; }

 private:
  int m_scale = 0;
};

// Moves a char ref onto the world placement of its target after the level's characters have
// moved (the character list's post-frame-move event drives it; its group never does).
class PTransformCharRef : public PBehaviour {
  PNODE_CLASS(PTransformCharRef, PBehaviour)

 public:
  PTransformCharRef();
  PNode* Clone(PNode* target) override;
  // The event registration goes before the behaviour's clean-up.
  void FinalCleanup() override;
  // Registers for the post-frame-move event and resolves the char ref; without one the
  // behaviour is switched off.
  void PostInitOnce(PDNode* group) override;
  // Unless the behaviour's character is hidden, the char ref's local matrix := the target's
  // world matrix.
  void FrameMove(float dt) override;
  // The post-frame-move event runs FrameMove with its time step; others go on as usual.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  void SetCharRefName(const char* name) { m_charRefName = name; }
  const PString& GetCharRefName() const { return m_charRefName; }
  void SetLayerName(const char* name) { m_layerName = name; }
  const PString& GetLayerName() const { return m_layerName; }
  PObject* GetResolvedCharRef() const { return m_charRef.Get(); }

 private:
  PString m_layerName;
  PNodeHandle<PGroup> m_layer;
  PString m_charRefName;
  PNodeHandle<PObject> m_charRef;
  PNodeHandle<PNode> m_source;
  PNodeHandle<PDNode> m_eventSource;
};

// Keeps its target above the ground-plane position of a named parent object, at the height
// its group's char ref had when the level started.
class PFollowParentBehaviour : public PBehaviour {
  PNODE_CLASS(PFollowParentBehaviour, PBehaviour)

 public:
  PFollowParentBehaviour();
  PNode* Clone(PNode* target) override;
  // The node's clean-up and the links forgotten, then the behaviour's clean-up.
  void FinalCleanup() override;
  // Parent by name in the group, follower the target; without either the behaviour is
  // switched off.
  void InitOnce(PDNode* group) override;
  // The saved height := the local y of the group's char ref.
  void InitRun() override;
  void FrameMove(float dt) override;

  void SetParentName(const char* name) { m_parentName = name; }
  const PString& GetParentName() const { return m_parentName; }
  float GetSavedHeight() const { return m_savedHeight; }

 private:
  // The group's char ref when the group is a character, else null.
  PObject* GroupCharRef() const;

  PString m_parentName;
  PNodeHandle<PNode> m_parent;
  PNodeHandle<PNode> m_follower;
  float m_savedHeight = 0.0f;
  PNodeHandle<PDNode> m_group;
};
