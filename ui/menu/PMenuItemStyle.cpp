/*
 * Gives menu items their look: it finds texts, state switch, markers, icons and hit shapes by type
 * and name in a style's group, then shows the state the style is in. InitOnce gathers the texts
 * and hit shapes, and kinds that need more lists build them after calling the base. A state change
 * picks the switch child by name, and FrameMove then blends that child's scales from the previous
 * state's. Visibility and placement go through the character reference, which PreInitOnce takes
 * from the group when this is a character.
 */
#include "ui/menu/PMenuItemStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/PMatrix.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/PMaterial.h"
#include "gfx/text/P3DText.h"
#include "render/rw/RpClump.h"
#include "render/rw/RpGeometry.h"
#include "render/rw/RpMorphTarget.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "scene/level/PScreenGroup.h"
#include "scene/nodes/PCollisionMesh.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenuHelper.h"
#include "ui/menu/PMenuItem.h"

PNODE_DESCRIPTION(PMenuItemStyle) {
  using T = PMenuItemStyle;
  static constexpr PClassRow kRows[] = {
      Attr::Node<&T::m_styleCharRef>("StyleCharRef"),
      Script::Method<&T::GetStyleCharRef>("GetStyleCharRef"),
      Script::Action<&T::SetStyleCharRef>("SetStyleCharRef"),
  };
  static constexpr PClassDescription kDescription{.typeName = "MenuItemStyle", .rows = kRows};
};
PNODE_DEFINE(PMenuItemStyle);

// The four kinds repeat the base's single row and hand unknown names to the state machine.
#define MENU_STYLE_KIND(Class, Name, ...)                                           \
  PNODE_DESCRIPTION(Class) {                                                        \
    static constexpr PClassRow kRows[] = {                                          \
        Attr::Node<&PMenuItemStyle::GetStyleCharRef>("StyleCharRef"), __VA_ARGS__}; \
    static constexpr PClassDescription kDescription{                                \
        .typeName = Name, .rows = kRows, .chain = kChainTo<PStateMachine>};         \
  };                                                                                \
  PNODE_DEFINE(Class)

namespace {
void SetSliderValueScript(PMenuItemSliderStyle& style, float x) { style.SetSliderValue(x); }
}  // namespace

MENU_STYLE_KIND(PMenuItemSGStyle, "MenuItemSGStyle");
MENU_STYLE_KIND(PMenuItemCharrefStyle, "MenuItemCharrefStyle");
MENU_STYLE_KIND(PMenuItemIconStyle, "MenuItemIconStyle");
MENU_STYLE_KIND(PMenuItemSliderStyle, "MenuItemSliderStyle",
                Script::Action<&SetSliderValueScript>("SetSliderValue"));

PNODE_DESCRIPTION(PMenuItemAttrEditorStyle) {
  using T = PMenuItemAttrEditorStyle;
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_up, &T::m_up>("ButtonStyleUp").Listed(2),
      Attr::String<&T::m_down, &T::m_down>("ButtonStyleDown").Listed(3),
      Script::Action<&T::SetButtonStyleUp>("SetButtonStyleUp"),
      Script::Method<&T::GetButtonStyleUp>("GetButtonStyleUp"),
      Script::Action<&T::SetButtonStyleDown>("SetButtonStyleDown"),
      Script::Method<&T::GetButtonStyleDown>("GetButtonStyleDown"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MenuItemAttrEditorStyle", .rows = kRows, .setChain = kChainTo<PStateMachine>};
};
PNODE_DEFINE(PMenuItemAttrEditorStyle);

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kDegrees = 0.017453292f;

// A null text matches nothing; the prefix itself and longer names such as iconMaterial2 match.
bool StartsWith(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Every object below object (itself excluded), depth first.
void Descendants(PObject* object, PBaseArray<PObject>& out) {
  for (int i = 0; i < object->GetChildObjectCount(); ++i) {
    PObject* child = object->GetChildObject(i);
    out.Add(child);
    Descendants(child, out);
  }
}

P3DText* TextOf(PObject* object) {
  PShape* shape = object->GetShape();
  return shape != nullptr && shape->IsOfType(P3DText::s_typeId) ? static_cast<P3DText*>(shape)
                                                                : nullptr;
}

PObject* FindBelow(PObject* object, const char* name) {
  PBaseArray<PObject> all;
  Descendants(object, all);
  for (PObject* o : all) {
    if (std::strcmp(o->GetName(), name) == 0) {
      return o;
    }
  }
  return nullptr;
}

PObject* ObjectOfGroup(PDNode* group, const char* name) {
  auto* owner = dynamic_cast<PGroup*>(group);
  PDNode* node = owner != nullptr ? owner->GetObjectByName(name) : nullptr;
  if (node == nullptr && group != nullptr) {
    node = group->GetChildByName(name);  // a group that lists no objects of its own
  }
  return node != nullptr && node->IsOfType(PObject::s_typeId) ? static_cast<PObject*>(node)
                                                              : nullptr;
}

// Whether the point lies in a triangle of the object's mesh. Where the level screens' camera
// draws, both are compared where that camera puts them on the screen, so an item answers where
// it is drawn at whatever depth; without it, along z in world space.
bool PointInMesh(PObject* object, const PVec3& point) {
  PShape* shape = object->GetShape();
  RpAtomic* atomic = shape != nullptr ? shape->GetAtomic() : nullptr;
  RpGeometry* geometry = atomic != nullptr ? RpAtomic::GetGeometry(atomic) : nullptr;
  RpMorphTarget* target = geometry != nullptr ? geometry->GetMorphTarget(0) : nullptr;
  if (target == nullptr || target->GetVertices() == nullptr ||
      geometry->GetTriangles() == nullptr) {
    return false;
  }
  PLevelScreens* screens = GetCurrentLevelScreens();
  // Keeps the plain x and y for the world-space comparison when the screen conversion is not
  // available.
  PVec2 at{point.x, point.y};
  const bool onScreen = screens != nullptr && screens->LayerToScreen(point, at) != 0;
  const PMatrix& world = object->GetWorldMatrix();
  const float* vertices = target->GetVertices();
  const int vertexCount = geometry->GetNumVertices();
  for (int t = 0; t < geometry->GetNumTriangles(); ++t) {
    const RpTriangle& triangle = geometry->GetTriangles()[t];
    PVec2 c[3];
    bool valid = true;
    for (int k = 0; k < 3 && valid; ++k) {
      const int v = triangle.vertIndex[k];
      // A vertex index beyond the vertex count would read outside the array, so the triangle is
      // skipped.
      if (v >= vertexCount) {
        valid = false;
        break;
      }
      const PVec3 local{vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]};
      PVec3 corner;
      Vec3TransformPoint(corner, local, world);
      c[k] = PVec2{corner.x, corner.y};
      // A corner the camera cannot place on the screen drops the whole triangle.
      valid = !onScreen || screens->LayerToScreen(corner, c[k]) != 0;
    }
    if (!valid) {
      continue;
    }
    // The sign tells on which side of the edge from a to b the point lies. For the corners (0,0),
    // (4,0), (0,4) the point (1,1) gives 4, 8, 4 and is inside; (5,5) gives 20, -24, 20 and is
    // outside.
    auto side = [&at](const PVec2& a, const PVec2& b) {
      return (b.x - a.x) * (at.y - a.y) - (b.y - a.y) * (at.x - a.x);
    };
    const float d0 = side(c[0], c[1]), d1 = side(c[1], c[2]), d2 = side(c[2], c[0]);
    // Mixed signs mean outside. Either winding order counts as a hit, and so does a point exactly
    // on an edge, where one value is 0.
    const bool negative = d0 < 0.0f || d1 < 0.0f || d2 < 0.0f;
    const bool positive = d0 > 0.0f || d1 > 0.0f || d2 > 0.0f;
    if (!(negative && positive)) {
      return true;
    }
  }
  return false;
}

PLevelCharacters* CurrentLevelCharacters() {
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  return level != nullptr ? dynamic_cast<PLevelCharacters*>(level->GetLevelCharacters()) : nullptr;
}

}  // namespace

// --- PMenuItemStyle ---

PMenuItemStyle::PMenuItemStyle() {
  // The order gives the state indices, which the code below compares with the PMenuItem constants
  // of the same names, so it must match them.
  AddState("PMenuItem::ENABLED");
  AddState("PMenuItem::HIGHLIGHTED");
  AddState("PMenuItem::PRESSED");
  AddState("PMenuItem::DISABLED");
}

PMenuItemStyle::~PMenuItemStyle() = default;

PNode* PMenuItemStyle::Clone(PNode* target) {
  if (target == nullptr) {
    // A null result from the factory is passed on, so callers have to check for it as
    // PMenuItemAttrEditorStyle::Clone does.
    target = GetNodeFactory()->CreateNode(GetUpperType());
    if (target == nullptr) {
      return nullptr;
    }
    target->SetName(GetName());
  }
  return PBehaviour::Clone(target);
}

void PMenuItemStyle::PreInitOnce(PDNode* group) {
  PStateMachine::PreInitOnce(group);
  m_styleGroup = group;
  auto* character = dynamic_cast<PCharacter*>(group);
  // In a group that is not a character the reference is null; IsShown is then false and
  // UpdateTransform does nothing.
  m_styleCharRef = character != nullptr ? character->GetCharRef() : nullptr;
}

void PMenuItemStyle::CollectObjects(PBaseArray<PObject>& out) const {
  auto* character = dynamic_cast<PCharacter*>(m_styleGroup);
  if (character != nullptr && character->GetRootObject() != nullptr) {
    Descendants(character->GetRootObject(), out);
    return;
  }
  // A group without a model: its top objects stand in for the root's children.
  if (m_styleGroup == nullptr) {
    return;
  }
  for (int i = 0; i < m_styleGroup->GetNumChildren(); ++i) {
    PDNode* child = m_styleGroup->GetChild(i);
    if (child->IsOfType(PObject::s_typeId)) {
      auto* object = static_cast<PObject*>(child);
      // An object with a parent object is reached through that parent's descendants; taking it
      // here too would list it twice.
      if (object->GetParentObject() == nullptr) {
        out.Add(object);
        Descendants(object, out);
      }
    }
  }
}

void PMenuItemStyle::InitOnce(PDNode* group) {
  if (m_styleGroup == nullptr) {
    m_styleGroup = group;
  }
  PStateMachine::InitOnce(group);
  // Emptied first, so running the initialisation again does not list objects twice.
  m_texts.Clear();
  m_pickObjects.Clear();
  PBaseArray<PObject> objects;
  CollectObjects(objects);
  for (PObject* object : objects) {
    P3DText* text = TextOf(object);
    if (text == nullptr) {
      continue;
    }
    PObject* parent = object->GetParentObject();
    // Texts whose name starts with other, or that sit directly under such an object, stay off the
    // list, so SetText and SetTextKey leave their content alone.
    if (parent != nullptr &&
        (StartsWith(object->GetName(), "other") || StartsWith(parent->GetName(), "other"))) {
      continue;
    }
    m_texts.Add(text);
  }
  PObject* found = ObjectOfGroup(group, "stateSwitch");
  m_stateSwitch = found != nullptr && found->IsOfType(PObjSwitch::s_typeId)
                      ? static_cast<PObjSwitch*>(found)
                      : nullptr;
  // The collision mesh is hidden but stays in the list, because PointInMesh reads its geometry
  // whether or not it is visible.
  if (PObject* collision = ObjectOfGroup(group, "collisionMesh")) {
    m_pickObjects.Add(collision);
    collision->SetVisible(0);
  }
  for (PObject* object : objects) {
    PShape* shape = object->GetShape();
    // The index test keeps out collisionMesh when it also has a collision shape and was added
    // above.
    if (shape != nullptr && shape->IsOfType(PCollisionMesh::s_typeId) &&
        m_pickObjects.IndexOf(object) < 0) {
      m_pickObjects.Add(object);
    }
  }
  // With dedicated hit shapes the list stays fixed; otherwise OnStateChanged rebuilds it for the
  // new state.
  m_hasPickMeshes = m_pickObjects.IsEmpty() ? 0 : 1;
}

const char* PMenuItemStyle::GetStateChildName(int state) const {
  switch (state) {
    case PMenuItem::ENABLED:
      return "enabled";
    case PMenuItem::HIGHLIGHTED:
      return "highlighted";
    case PMenuItem::PRESSED:
      return "pressed";
    case PMenuItem::DISABLED: {
      // A style without a disabled child shows its enabled look for a disabled item.
      if (m_stateSwitch != nullptr) {
        for (int i = 0; i < m_stateSwitch->GetChildObjectCount(); ++i) {
          if (std::strcmp(m_stateSwitch->GetChildObject(i)->GetName(), "disabled") == 0) {
            return "disabled";
          }
        }
      }
      return "enabled";
    }
    default:
      return "";
  }
}

PObject* PMenuItemStyle::StateChild(int state) const {
  if (m_stateSwitch == nullptr) {
    return nullptr;
  }
  const char* name = GetStateChildName(state);
  for (int i = 0; i < m_stateSwitch->GetChildObjectCount(); ++i) {
    PObject* child = m_stateSwitch->GetChildObject(i);
    if (std::strcmp(child->GetName(), name) == 0) {
      return child;
    }
  }
  return nullptr;
}

PObject* PMenuItemStyle::GetStateNode() { return StateChild(GetStateIndex()); }

void PMenuItemStyle::OnStateChanged() {
  PStateMachine::OnStateChanged();
  if (m_stateSwitch == nullptr || GetState() == nullptr) {
    return;
  }
  m_stateSwitch->SetWhichByName(GetStateChildName(GetStateIndex()));
  if (m_hasPickMeshes != 0) {
    return;
  }
  // Hit testing follows what is on display: visible objects with a shape below the current state's
  // child count, but not the child itself.
  m_pickObjects.Clear();
  if (PObject* child = GetStateNode()) {
    PBaseArray<PObject> below;
    Descendants(child, below);
    for (PObject* object : below) {
      if (object->GetVisible() != 0 && object->GetShape() != nullptr) {
        m_pickObjects.Add(object);
      }
    }
  }
}

// Blends each object below the current state's child from its partner's base scale to its own:
// weight 0 shows the previous size, 1 the current one. From 1 to 1.5 at weight 0.5 the scale is
// 1.25. Base scales are used on both sides, so repeated calls do not add up.
void PMenuItemStyle::Morph(int current, int previous, float weight) {
  PObject* now = StateChild(current);
  PObject* before = StateChild(previous);
  if (now == nullptr || before == nullptr) {
    return;
  }
  PBaseArray<PObject> objects;
  Descendants(now, objects);
  PBaseArray<PObject> earlier;
  Descendants(before, earlier);
  PObject* firstText = nullptr;
  for (PObject* o : earlier) {
    if (TextOf(o) != nullptr) {
      firstText = o;
      break;
    }
  }
  for (PObject* q : objects) {
    // Texts all pair with the first text of the previous state, whatever their names; other
    // objects pair by name and keep their scale when no partner exists.
    PObject* partner = TextOf(q) != nullptr ? firstText : FindBelow(before, q->GetName());
    if (partner == nullptr) {
      continue;
    }
    const PVec3& from = partner->GetBaseScale();
    const PVec3& to = q->GetBaseScale();
    q->SetScale(PVec3{from.x + weight * (to.x - from.x), from.y + weight * (to.y - from.y),
                      from.z + weight * (to.z - from.z)});
  }
}

// Moves m_phase from pi, the previous state's look, to 0, the current one, and turns it into a
// blend weight through a cosine, which gives a soft start and end.
void PMenuItemStyle::FrameMove(float dt) {
  const int current = GetStateIndex();
  if (current != m_lastState) {
    // Mirrors the phase so that an interrupted change turns round without a jump. At 3/4 pi the
    // new state has weight 0.146; on going back the phase becomes pi/4 and the old state gets
    // 0.854, the same mix.
    m_phase = m_lastState == -1 ? kPi : kPi - m_phase;
    m_lastState = current;
    m_target = 0.0f;
    m_floor = 0.0f;
  }
  int previous = GetPreviousStateIndex();
  if (previous != -1 && current != -1 && m_target != m_phase) {
    bool animate = true;
    // In touch mode the highlight is not animated, so a change out of it is blended as if it came
    // from the opposite state: from pressed to enabled, or from enabled to pressed.
    if (GetSettings()->GetUseTouchInput() != 0) {
      if (previous == PMenuItem::HIGHLIGHTED && current == PMenuItem::ENABLED) {
        previous = PMenuItem::PRESSED;
      } else if (previous == PMenuItem::HIGHLIGHTED && current == PMenuItem::PRESSED) {
        previous = PMenuItem::ENABLED;
      }
      animate = current != PMenuItem::HIGHLIGHTED;
    }
    if (animate) {
      // The step never exceeds the distance left, so the phase does not overshoot and can meet the
      // target for the equality tests. A full run over pi takes kMorphSeconds.
      const float step = std::min(std::fabs(m_target - m_phase), dt * kPi / kMorphSeconds);
      m_phase += m_target > m_phase ? step : -step;
      // A highlighted style pulses: on arrival the target swaps between 0 and pi. Raising the
      // floor at phase 0 causes no jump, since the weight there is 1 whatever the floor.
      if (current == PMenuItem::HIGHLIGHTED && m_phase == m_target) {
        m_floor = kPulseFloor;
        m_target = m_target == 0.0f ? kPi : 0.0f;
      }
      const float weight = m_floor + (1.0f - m_floor) * (std::cos(m_phase) + 1.0f) * 0.5f;
      Morph(current, previous, weight);
    }
  }
  PStateMachine::FrameMove(dt);
}

bool PMenuItemStyle::IsShown() const {
  return m_styleCharRef != nullptr && m_styleCharRef->GetVisible() != 0;
}

void PMenuItemStyle::UpdateTransform() {
  if (m_transform == nullptr || m_styleCharRef == nullptr) {
    return;
  }
  m_styleCharRef->SetLocalMatrix(m_transform->GetWorldMatrix());
  const PVec3& scale = m_transform->GetScale();
  const PVec3& base = m_styleCharRef->GetBaseScale();
  // Multiplies by the base scale rather than the current one, so repeated calls do not compound: 2
  // times a base of 0.5 stays 1.
  m_styleCharRef->SetScale(PVec3{scale.x * base.x, scale.y * base.y, scale.z * base.z});
}

void PMenuItemStyle::SetTransform(PObject* object) {
  m_transform = object;
  if (object != nullptr) {
    // The object only marks a place and a size, so it is not drawn itself.
    object->SetVisible(0);
    UpdateTransform();
  }
}

void PMenuItemStyle::Attach(PMenuItem* item, const char* suffix) {
  m_owner = item;
  if (item == nullptr) {
    return;
  }
  PString name;
  // An item named Start with the suffix Up looks for StartUp in the item's parent group; when
  // there is none, an earlier transform is kept.
  name.Format("%s%s", item->GetName(), suffix != nullptr ? suffix : "");
  if (PObject* object = ObjectOfGroup(item->GetParentGroup(), name.c_str())) {
    m_transform = object;
    object->SetVisible(0);
    UpdateTransform();
  }
  SetVisible(item->GetVisible());
}

void PMenuItemStyle::SetVisible(int visible) {
  // Undoes the scales Morph left behind when a shown style is hidden. IsShown has to be asked
  // before the reference's visibility changes below.
  if (visible == 0 && IsShown() && m_stateSwitch != nullptr) {
    PBaseArray<PObject> below;
    Descendants(m_stateSwitch, below);
    for (PObject* object : below) {
      object->SetScale(object->GetBaseScale());
    }
  }
  if (m_styleCharRef != nullptr) {
    m_styleCharRef->SetVisible(visible);
  }
}

PBaseArray<PObject>* PMenuItemStyle::GetPickObjects() {
  return IsShown() ? &m_pickObjects : nullptr;
}

int PMenuItemStyle::HitTest(const PVec3& point) {
  for (PObject* object : m_pickObjects) {
    if (PointInMesh(object, point)) {
      return 1;
    }
  }
  return 0;
}

void PMenuItemStyle::SetText(const char* text) {
  for (P3DText* t : m_texts) {
    t->SetText(text);
  }
}

void PMenuItemStyle::SetTextKey(const char* key) {
  for (P3DText* t : m_texts) {
    t->SetTextKey(key);
  }
}

// --- PMenuItemSGStyle ---

void PMenuItemSGStyle::InitOnce(PDNode* group) {
  // The base has to run first: it finds the state switch that is left out below and fills the text
  // list that is thinned out here.
  PMenuItemStyle::InitOnce(group);
  m_switchGroups.Clear();
  PBaseArray<PObject> objects;
  CollectObjects(objects);
  for (PObject* object : objects) {
    if (object->IsOfType(PObjSwitch::s_typeId) && object != GetStateSwitch()) {
      m_switchGroups.Add(static_cast<PObjSwitch*>(object));
    }
  }
  for (PObjSwitch* group2 : m_switchGroups) {
    PBaseArray<PObject> below;
    Descendants(group2, below);
    for (PObject* object : below) {
      if (P3DText* text = TextOf(object)) {
        // Texts inside a switch group keep their own wording, since SetText no longer reaches
        // them.
        GetTexts().Remove(text);
      }
    }
  }
}

void PMenuItemSGStyle::SetSwitchByName(const char* name) {
  for (PObjSwitch* group : m_switchGroups) {
    group->SetWhichByName(name);
  }
}

// --- PMenuItemIconStyle ---

void PMenuItemIconStyle::InitOnce(PDNode* group) {
  PMenuItemStyle::InitOnce(group);
  m_iconMaterials.Clear();
  if (auto* owner = dynamic_cast<PGroup*>(group)) {
    PArray<PMaterial>& materials = owner->GetMaterials();
    for (int i = 0; i < materials.GetCount(); ++i) {
      PMaterial* material = materials[i];
      if (material != nullptr && StartsWith(material->GetName(), "iconMaterial")) {
        m_iconMaterials.Add(material);
      }
    }
  }
}

void PMenuItemIconStyle::SetIcon(const char* texture) {
  // Without a name the materials keep their last texture and the shapes using them are hidden.
  const bool named = texture != nullptr && texture[0] != '\0';
  if (named) {
    for (PMaterial* material : m_iconMaterials) {
      material->SetTextureName(texture);
    }
  }
  PBaseArray<PObject> objects;
  CollectObjects(objects);
  for (PObject* object : objects) {
    PShape* shape = object->GetShape();
    if (shape == nullptr) {
      continue;
    }
    bool usesIcon = false;
    PArray<PMaterial>* materials = shape->GetMaterialArray();
    for (int i = 0; materials != nullptr && i < materials->GetCount() && !usesIcon; ++i) {
      usesIcon = m_iconMaterials.IndexOf((*materials)[i]) >= 0;
    }
    if (usesIcon || m_iconMaterials.IndexOf(shape->GetMainMaterial()) >= 0) {
      // The object's own visibility is read at this moment, so a shape of a hidden object is
      // hidden even when a texture is named.
      shape->SetVisible(named && object->GetVisible() != 0 ? 1 : 0);
    }
  }
}

// --- PMenuItemSliderStyle ---

void PMenuItemSliderStyle::InitOnce(PDNode* group) {
  PMenuItemStyle::InitOnce(group);
  m_start = ObjectOfGroup(group, "markerStart");
  m_end = ObjectOfGroup(group, "markerEnd");
  m_markers.Clear();
  PBaseArray<PObject> objects;
  CollectObjects(objects);
  for (PObject* object : objects) {
    if (std::strcmp(object->GetName(), "marker") == 0) {
      m_markers.Add(object);
    }
  }
  if (m_start != nullptr && m_end != nullptr) {
    const PVec3& a = m_start->GetPosition();
    const PVec3& b = m_end->GetPosition();
    // Runs from the start to the end marker and is not normalised, so a factor of 0 to 1 spans the
    // whole track in SetSliderValue and the slider's ProjectTouch can divide by its squared
    // length.
    m_axis = PVec3{b.x - a.x, b.y - a.y, b.z - a.z};
  }
  POCharRef* ref = GetStyleCharRef();
  PCharacter* character = ref != nullptr ? ref->GetCharacter() : nullptr;
  m_wheel = ObjectOfGroup(character != nullptr ? character : group, "wheel");
}

PVec3 PMenuItemSliderStyle::GetStartPosition() const {
  return m_start != nullptr ? m_start->GetPosition() : PVec3{0.0f, 0.0f, 0.0f};
}

void PMenuItemSliderStyle::SetSliderValue(float x) {
  m_value = x;
  const PVec3 start = GetStartPosition();
  for (PObject* marker : m_markers) {
    // From x = -2 to x = 2 the axis is 4, so 0.25 puts the marker at -1.
    marker->SetPosition(
        PVec3{start.x + x * m_axis.x, start.y + x * m_axis.y, start.z + x * m_axis.z});
  }
}

void PMenuItemSliderStyle::SetMarkerMode(int flag) {
  for (PObject* marker : m_markers) {
    marker->SetVisible(flag);
  }
}

void PMenuItemSliderStyle::SetWheelRotation(float degrees) {
  if (m_wheel == nullptr) {
    return;
  }
  if (PObject* parent = m_wheel->GetParentObject()) {
    const PVec3& s = parent->GetScale();
    parent->SetScale(PVec3{0.0001f, s.y, s.z});
  }
  m_wheel->SetScale(PVec3{1.0f, 1.0f, 1.0f});
  PMatrix rotation;
  // The angle is absolute, not added to the last one; 90 degrees become about 1.571 radians.
  MatrixRotationY(rotation, degrees * kDegrees);
  m_wheel->SetRotationMatrix(rotation);
}

// --- PMenuItemAttrEditorStyle ---

PNode* PMenuItemAttrEditorStyle::Clone(PNode* target) {
  PNode* copy = PMenuItemStyle::Clone(target);
  // The copy can be null, or of another kind when the caller supplied the target.
  if (copy != nullptr && copy->IsOfType(PMenuItemAttrEditorStyle::s_typeId)) {
    auto* style = static_cast<PMenuItemAttrEditorStyle*>(copy);
    style->m_up = m_up;
    style->m_down = m_down;
  }
  return copy;
}

// --- PMenuItemCharrefStyle ---

void PMenuItemCharrefStyle::PostInitOnce(PDNode* group) {
  PBehaviour::PostInitOnce(group);
  m_window = ObjectOfGroup(group, "charRefWindow");
  m_rotation = ObjectOfGroup(group, "charRefRotation");
  if (m_window != nullptr) {
    m_window->SetVisible(0);
  }
  if (m_rotation != nullptr) {
    m_rotation->SetVisible(0);
  }
  POCharRef* ref = GetStyleCharRef();
  m_charRefGroup = ref != nullptr ? ref->GetParent() : nullptr;
}

void PMenuItemCharrefStyle::HideCharacter() {
  if (m_shown != nullptr) {
    // The reference stays in the group, so ShowCharacter can find it by name and use it again
    // without loading.
    m_shown->SetVisible(0);
    m_shown = nullptr;
  }
}

void PMenuItemCharrefStyle::SetCharacter(const char* file) {
  if (file == nullptr || file[0] == '\0') {
    HideCharacter();
    return;
  }
  if (m_shown != nullptr && std::strcmp(m_shown->GetCharFileName(), file) == 0) {
    return;
  }
  HideCharacter();
  ShowCharacter(file);
}

void PMenuItemCharrefStyle::ShowCharacter(const char* file) {
  if (m_charRefGroup == nullptr) {
    return;
  }
  PString name;
  name.Format("%s_StyleRef", file);
  PNode* existing = m_charRefGroup->GetChildByName(name.c_str());
  POCharRef* ref = existing != nullptr && existing->IsOfType(POCharRef::s_typeId)
                       ? static_cast<POCharRef*>(existing)
                       : nullptr;
  if (ref != nullptr) {
    // A reused reference still has the placement of its last showing, which is cleared before it
    // is fitted anew.
    PMatrix identity;
    MatrixIdentity(identity);
    ref->SetLocalMatrix(identity);
  } else {
    ref = POCharRef::CreateNamed(name.c_str());
    if (ref == nullptr) {
      return;
    }
    ref->SetCharFileName(file);
    m_charRefGroup->AddChild(ref);
    ref->InitOnce(m_charRefGroup);
    if (PLevelCharacters* characters = CurrentLevelCharacters()) {
      characters->LoadCharacterForCharRef(ref);
      characters->InitPendingCharacters();
    }
  }
  m_shown = ref;
  ref->SetVisible(IsShown() ? 1 : 0);
  PCharacter* character = ref->GetCharacter();
  if (character != nullptr && m_window != nullptr) {
    PBoundingBox box;
    character->GetBoundingBox(box);
    const PVec3& lo = box.GetMin();
    const PVec3& hi = box.GetMax();
    const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    PBoundingBox* windowBox = m_window->GetWorldBoundingBox();
    const float wx = windowBox != nullptr ? windowBox->GetMax().x - windowBox->GetMin().x : 0.0f;
    const float wy = windowBox != nullptr ? windowBox->GetMax().y - windowBox->GetMin().y : 0.0f;
    // The character turns about y, so the wider of its x and z extents has to fit the window's
    // width. A box of 1 by 2 by 0.5 in a window of 3 by 4 gives 3 and 2, and the smaller, 2, fits
    // both ways. An extent of 0 is replaced by 1 to avoid dividing by it.
    const float across = std::max(ex, ez);
    const float sx = wx / (across != 0.0f ? across : 1.0f);
    const float sy = wy / (ey != 0.0f ? ey : 1.0f);
    const float s = std::min(sx, sy);
    ref->SetScale(PVec3{s, s, s});
    const PVec3& centre = box.GetCentre();
    // The box centre at the final scale; PlaceCharacter subtracts it so that the middle, not the
    // origin, sits in the window.
    m_offset = PVec3{centre.x * s, centre.y * s, centre.z * s};
  }
  PlaceCharacter();
}

void PMenuItemCharrefStyle::PlaceCharacter() {
  if (m_shown == nullptr || m_rotation == nullptr || m_window == nullptr) {
    return;
  }
  PMatrix m = m_rotation->GetWorldMatrix();
  // Dividing each row by its length strips the scale and leaves the direction; a row of zero
  // length stays as it is.
  for (int row = 0; row < 3; ++row) {
    float* r = &m.m[row * 4];
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (length > 0.0f) {
      r[0] /= length;
      r[1] /= length;
      r[2] /= length;
    }
  }
  PMatrix turn;
  MatrixRotationY(turn, m_angle);
  PMatrix rotation;
  MatrixMultiply4x4(m, turn, rotation);
  // Clears the translation, so the matrix only turns the character; the position is set separately
  // below.
  rotation.GetPos() = PVec3{0.0f, 0.0f, 0.0f};
  m_shown->SetRotationMatrix(rotation);
  PVec3 turned;
  Vec3TransformVector(turned, m_offset, rotation);
  const PVec3 at = m_window->GetWorldPositionValue();
  // With the window at y = 5 and a turned offset of y = 1 the character goes to y = 4, which puts
  // its middle at 5.
  m_shown->SetWorldPosition(PVec3{at.x - turned.x, at.y - turned.y, at.z - turned.z});
}

void PMenuItemCharrefStyle::FrameMove(float dt) {
  PMenuItemStyle::FrameMove(dt);
  if (m_shown == nullptr || !IsShown()) {
    return;
  }
  m_shown->SetVisible(1);
  if (GetStateIndex() == PMenuItem::HIGHLIGHTED) {
    // Two radians a second, a full turn in about 3.14 s; in other states the angle is held.
    m_angle += 2.0f * dt;
  }
  PlaceCharacter();
}

void PMenuItemCharrefStyle::SetVisible(int visible) {
  // The base changes the reference that IsShown reads, so it has to go first.
  PMenuItemStyle::SetVisible(visible);
  if (m_shown != nullptr) {
    m_shown->SetVisible(IsShown() ? 1 : 0);
  }
}
