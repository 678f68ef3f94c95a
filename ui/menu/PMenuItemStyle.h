#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PVector.h"
#include "engine/PStateMachine.h"

class P3DText;
class PMaterial;
class PMenuItem;
class PObjSwitch;
class PObject;
class POCharRef;

// The look of a menu item: the behaviour of a small style character that holds a state
// switch with one child per item state ("enabled", "highlighted", "pressed", "disabled"),
// pick meshes and caption texts. The item switches it to its own state; the style shows the
// matching switch child, morphs the object scales from the previous look to the new one over
// 0.35 s (a highlighted look then pulses), follows the item's transform object in the menu
// scene and answers pick tests. Its five kinds add switch groups, a shown character, icon
// materials, slider markers or the attribute editor's button styles. Main thread only.
class PMenuItemStyle : public PStateMachine {
  PNODE_CLASS(PMenuItemStyle, PStateMachine)

 public:
  static constexpr float kMorphSeconds = 0.35f;
  static constexpr float kPulseFloor = 0.75f;

  PMenuItemStyle();
  ~PMenuItemStyle() override;

  // The behaviour's copy into a new style of the same class and name.
  PNode* Clone(PNode* target) override;
  // The dynamic node's; the style char ref is the one that shows the group's character.
  void PreInitOnce(PDNode* group) override;
  // The machine's; collects the caption texts, the state switch and the pick objects.
  void InitOnce(PDNode* group) override;
  // The morph between the looks, then the machine's step.
  void FrameMove(float dt) override;
  // The switch shows the state's child; pick objects follow it unless the character has its
  // own pick meshes.
  void OnStateChanged() override;
  // The pick objects while the style is shown, else null.
  virtual PBaseArray<PObject>* GetPickObjects();
  virtual void SetVisible(int visible);

  void UpdateTransform();
  void SetTransform(PObject* object);
  void Attach(PMenuItem* item, const char* suffix);
  // 1 when the point (x, y in the plane of the menu) lies in a pick object's mesh.
  int HitTest(const PVec3& point);
  void SetText(const char* text);
  void SetTextKey(const char* key);
  // The state switch's child of the current state, or null.
  PObject* GetStateNode();
  // The child name shown for a state index.
  const char* GetStateChildName(int state) const;

  POCharRef* GetStyleCharRef() const { return m_styleCharRef; }
  void SetStyleCharRef(POCharRef* charRef) { m_styleCharRef = charRef; }
  PObjSwitch* GetStateSwitch() const { return m_stateSwitch; }
  PBaseArray<P3DText>& GetTexts() { return m_texts; }
  PObject* GetTransformObject() const { return m_transform; }
  PMenuItem* GetOwnerItem() const { return m_owner; }
  int HasPickMeshes() const { return m_hasPickMeshes; }
  float GetTransitionPhase() const { return m_phase; }
  float GetTransitionTarget() const { return m_target; }
  float GetBlendFloor() const { return m_floor; }

 protected:
  // The objects below the character's root object, depth first (the root excluded).
  void CollectObjects(PBaseArray<PObject>& out) const;
  // The style char ref's visibility in its hierarchy.
  bool IsShown() const;
  PDNode* m_styleGroup = nullptr;

 private:
  PObject* StateChild(int state) const;
  void Morph(int current, int previous, float weight);

  PObjSwitch* m_stateSwitch = nullptr;
  PBaseArray<P3DText> m_texts;
  POCharRef* m_styleCharRef = nullptr;
  PObject* m_transform = nullptr;
  PMenuItem* m_owner = nullptr;
  PBaseArray<PObject> m_pickObjects;
  int m_hasPickMeshes = 0;
  float m_phase = 0.0f;
  float m_target = 0.0f;
  int m_lastState = 0;
  float m_floor = 0.0f;
};

// A style with switch groups: every switch of the character but the state switch selects a
// child by name.
class PMenuItemSGStyle : public PMenuItemStyle {
  PNODE_CLASS(PMenuItemSGStyle, PMenuItemStyle)

 public:
  void InitOnce(PDNode* group) override;
  void SetSwitchByName(const char* name);
  PBaseArray<PObjSwitch>& GetSwitchGroups() { return m_switchGroups; }

 private:
  PBaseArray<PObjSwitch> m_switchGroups;
};

// A style that shows a character fitted into a window object, turned slowly while highlighted.
class PMenuItemCharrefStyle : public PMenuItemStyle {
  PNODE_CLASS(PMenuItemCharrefStyle, PMenuItemStyle)

 public:
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  void SetVisible(int visible) override;

  void SetCharacter(const char* file);
  void ShowCharacter(const char* file);
  void PlaceCharacter();
  void HideCharacter();
  POCharRef* GetShownCharRef() const { return m_shown; }
  float GetRotationAngle() const { return m_angle; }

 private:
  PObject* m_window = nullptr;
  PObject* m_rotation = nullptr;
  POCharRef* m_shown = nullptr;
  PDNode* m_charRefGroup = nullptr;
  float m_angle = 0.0f;
  PVec3 m_offset{0.0f, 0.0f, 0.0f};
};

// A style with icon materials (the group's materials named "iconMaterial...").
class PMenuItemIconStyle : public PMenuItemStyle {
  PNODE_CLASS(PMenuItemIconStyle, PMenuItemStyle)

 public:
  void InitOnce(PDNode* group) override;
  // A non-empty name goes to every icon material; the icon shapes show only with a name.
  void SetIcon(const char* texture);
  PBaseArray<PMaterial>& GetIconMaterials() { return m_iconMaterials; }

 private:
  PBaseArray<PMaterial> m_iconMaterials;
};

// A slider's style: markers placed along the axis from "markerStart" to "markerEnd", and a
// wheel.
class PMenuItemSliderStyle : public PMenuItemStyle {
  PNODE_CLASS(PMenuItemSliderStyle, PMenuItemStyle)

 public:
  void InitOnce(PDNode* group) override;
  void SetSliderValue(float x);
  float GetSliderValue() const { return m_value; }
  void SetMarkerMode(int flag);
  void SetWheelRotation(float degrees);
  const PVec3& GetAxis() const { return m_axis; }
  PVec3 GetStartPosition() const;
  PBaseArray<PObject>& GetMarkers() { return m_markers; }

 private:
  PObject* m_start = nullptr;
  PObject* m_end = nullptr;
  PBaseArray<PObject> m_markers;
  float m_value = 0.5f;
  PVec3 m_axis{0.0f, 0.0f, 0.0f};
  PObject* m_wheel = nullptr;
};

// The attribute editor's style: the style names of its plus and minus buttons.
//
// Block: ButtonStyleUp, ButtonStyleDown (8 bytes and the two strings).
class PMenuItemAttrEditorStyle : public PMenuItemStyle {
  PNODE_CLASS(PMenuItemAttrEditorStyle, PMenuItemStyle)

 public:
  PNode* Clone(PNode* target) override;
  void SetButtonStyleUp(const char* name) { m_up = name != nullptr ? name : ""; }
  const char* GetButtonStyleUp() const { return m_up.c_str(); }
  void SetButtonStyleDown(const char* name) { m_down = name != nullptr ? name : ""; }
  const char* GetButtonStyleDown() const { return m_down.c_str(); }

 private:
  PString m_up;
  PString m_down;
};
