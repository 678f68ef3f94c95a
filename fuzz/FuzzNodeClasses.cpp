#include "FuzzNodeClasses.h"

#include "anim/PATrack.h"
#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "anim/PValuePtr.h"
#include "engine/PDNode.h"
#include "engine/PNodeDescription.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "engine/PStateMachine.h"
#include "engine/game/PInitAction.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PJoint.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PProxymitySensor.h"
#include "scene/chars/PTrafficCharServer.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/render/PGlow.h"

PNODE_DESCRIPTION(PFuzzRecord) {
  static constexpr PClassRow kRows[] = {
      Attr::Float<&Self::m_float, &Self::m_float>("Float").Listed(0),
      Attr::Int<&Self::m_int, &Self::m_int>("Int").Listed(1),
      Attr::Bool<&Self::m_bool, &Self::m_bool>("Bool").Listed(2),
      Attr::String<&Self::m_text, &Self::m_text>("Text").Listed(3),
      Attr::Vec3<&Self::m_vec3, &Self::m_vec3>("Vec3").Listed(4),
      Attr::Color<&Self::m_color, &Self::m_color>("Color").Listed(5),
      Attr::Quat<&Self::m_quat, &Self::m_quat>("Quat").Listed(6),
      Attr::IntList<&Self::m_ints, &Self::m_ints>("Ints").Listed(7),
      Attr::FloatList<&Self::m_floats, &Self::m_floats>("Floats").Listed(8),
      Attr::StringList<&Self::m_strings, &Self::m_strings>("Strings").Listed(9),
      Attr::NodeList<&Self::m_nodes, &Self::m_nodes>("Nodes").Listed(10),
  };
  static constexpr PClassDescription kDescription{.typeName = "FuzzRecord", .rows = kRows};
};
PNODE_DEFINE(PFuzzRecord);

PNODE_DESCRIPTION(PFuzzChild) {
  static constexpr PClassRow kRows[] = {
      Attr::Node<&Self::m_owned>("Owned").Listed(11),
  };
  static constexpr PClassDescription kDescription{.typeName = "FuzzChild", .rows = kRows};
};
PNODE_DEFINE(PFuzzChild);

void RegisterFuzzNodeClasses() {
  GetNodeFactory()->Reset();
  RegisterNodeClass(PNode::GetClassInfo());
  RegisterNodeClass(PFuzzRecord::GetClassInfo());
  RegisterNodeClass(PFuzzChild::GetClassInfo());
  // Scene nodes: objects with their transform and shape records.
  RegisterNodeClass(PDNode::GetClassInfo());
  RegisterNodeClass(PObject::GetClassInfo());
  RegisterNodeClass(PShape::GetClassInfo());
  RegisterNodeClass(PMesh::GetClassInfo());
  // Glows with their flare lists.
  RegisterNodeClass(PGlow::GetClassInfo());
  // Groups with their lists, joints, switches, level-of-detail nodes and the physics
  // interface nodes (the behaviour bases first, so that every class of a chain has an id).
  RegisterNodeClass(PBehaviour::GetClassInfo());
  RegisterNodeClass(PStateMachine::GetClassInfo());
  RegisterNodeClass(PInitAction::GetClassInfo());
  RegisterNodeClass(PGroup::GetClassInfo());
  RegisterNodeClass(PJoint::GetClassInfo());
  RegisterNodeClass(PObjSwitch::GetClassInfo());
  RegisterNodeClass(PObjLOD::GetClassInfo());
  RegisterNodeClass(IPxObject::GetClassInfo());
  RegisterNodeClass(IPxShape::GetClassInfo());
  RegisterNodeClass(IPxStateMachine::GetClassInfo());
  RegisterNodeClass(IPxJoint::GetClassInfo());
  // Proximity sensors with their event and box; shared-character pools and servers with
  // their blocks.
  RegisterNodeClass(PProxymitySensor::GetClassInfo());
  RegisterNodeClass(PSharedCharacterBehaviour::GetClassInfo());
  RegisterNodeClass(PSharedCharacterServer::GetClassInfo());
  RegisterNodeClass(PTrafficCharServer::GetClassInfo());
  // Characters with their model streams, char refs, definitions and their categories.
  RegisterNodeClass(PCharacter::GetClassInfo());
  RegisterNodeClass(POCharRef::GetClassInfo());
  RegisterNodeClass(PCharInfoDNode::GetClassInfo());
  RegisterNodeClass(PCharInfoCategory::GetClassInfo());
  RegisterNodeClass(PLevelCharacters::GetClassInfo());
  // Key-frame tracks with their key and value arrays, value pointers, clips with their
  // tracks and clip events.
  RegisterNodeClass(PAnim::GetClassInfo());
  RegisterNodeClass(PAniFloat::GetClassInfo());
  RegisterNodeClass(PAniInt::GetClassInfo());
  RegisterNodeClass(PAniBool::GetClassInfo());
  RegisterNodeClass(PAniVec3::GetClassInfo());
  RegisterNodeClass(PAniQuat::GetClassInfo());
  RegisterNodeClass(PValuePtr::GetClassInfo());
  RegisterNodeClass(PFloatPtr::GetClassInfo());
  RegisterNodeClass(PQuatPtr::GetClassInfo());
  RegisterNodeClass(PAniClip::GetClassInfo());
  RegisterNodeClass(PAniClipEvent::GetClassInfo());
  // Clip tracks with their placements and handlers, channels with their tracks, blenders
  // and controllers with all of those.
  RegisterNodeClass(PTrackValuePtr::GetClassInfo());
  RegisterNodeClass(PATrackClip::GetClassInfo());
  RegisterNodeClass(PATrackAni::GetClassInfo());
  RegisterNodeClass(PATracksHandler::GetClassInfo());
  RegisterNodeClass(PAniChannel::GetClassInfo());
  RegisterNodeClass(PAniClipBlender::GetClassInfo());
  RegisterNodeClass(PAniControllerBase::GetClassInfo());
  RegisterNodeClass(PAniController::GetClassInfo());
}
