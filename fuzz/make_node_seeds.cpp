// Writes the seeds of fuzz_node_records: records by id and by class name of the fuzz
// classes, with nested nodes.
//   make_node_seeds <folder>
#include <cstdio>
#include <string>

#include "FuzzNodeClasses.h"
#include "FuzzNodeRecords.h"
#include "anim/PATrack.h"
#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "render/stream/PStream.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "engine/PBehaviour.h"
#include "engine/game/PInitAction.h"
#include "scene/nodes/IPxNodes.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PJoint.h"
#include "scene/nodes/PObjSwitch.h"
#include "scene/nodes/PProxymitySensor.h"
#include "scene/chars/PTrafficCharServer.h"
#include "render/rw/RpClump.h"
#include "scene/chars/PCharInfoDNode.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"

namespace {

bool Save(PNode& node, bool byName, const std::string& path) {
  return SaveNodeRecord(node, byName, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  RegisterFuzzNodeClasses();
  PFuzzChild root;
  root.SetName("root");
  root.m_text = "text";
  root.m_ints.Add(1);
  root.m_floats.Add(2.0f);
  root.m_strings.Add("a");
  root.m_strings.Add("bc");
  root.m_owned->SetName("owned");
  PFuzzRecord* child = new PFuzzRecord();
  child->SetName("child");
  root.m_nodes.Add(child);
  root.m_nodes.Add(new PFuzzChild());
  const std::string folder = argv[1];
  // An object with its transform, a child object without one and a mesh.
  PObject object;
  object.SetName("object");
  object.CreateFrame();
  object.SetPosition(PVec3{1.0f, 2.0f, 3.0f});
  object.SetScale(PVec3{2.0f, 2.0f, 2.0f});
  PObject* part = PObject::CreateNamed("part");
  object.AddChild(part);
  part->CreateFrame();
  object.SetShape(PMesh::CreateNamed("objectShape"));
  object.GetShape()->GetBox().Set(PVec3{-1.0f, -1.0f, -1.0f}, PVec3{1.0f, 1.0f, 1.0f});
  // A group with a level-of-detail node over two levels, a joint, a physics object, a
  // behaviour, an init action and a pending connection.
  PGroup group;
  group.SetName("group");
  PObjLOD* lod = PObjLOD::CreateNamed("lod");
  group.AddChild(lod);
  lod->CreateFrame();
  for (const char* name : {"near", "far"}) {
    PObject* level = PObject::CreateNamed(name);
    lod->AddChild(level);
    level->CreateFrame();
  }
  lod->SetWhich(1);
  PJoint* joint = PJoint::CreateNamed("joint");
  group.AddChild(joint);
  joint->CreateFrame();
  IPxObject* actor = IPxObject::CreateNamed("actor");
  group.AddChild(actor);
  group.AddChild(PBehaviour::CreateNamed("behaviour"));
  group.AddInitAction(PInitAction::CreateNamed("init"));
  group.ConnectBehaviour("joint", "behaviour");
  bool ok = Save(root, false, folder + "/by-id.bin") && Save(root, true, folder + "/by-name.bin") &&
            Save(object, false, folder + "/object.bin") &&
            Save(group, false, folder + "/group.bin");
  // A proximity sensor with its event and box.
  PProxymitySensor sensor;
  sensor.SetName("gate");
  sensor.CreateFrame();
  sensor.SetEvent("open");
  sensor.SetBox(PVec3{-1.0f, 0.0f, -1.0f}, PVec3{1.0f, 3.0f, 1.0f});
  ok = ok && Save(sensor, false, folder + "/sensor.bin");
  // A traffic char server with the shared server's block before its own.
  PTrafficCharServer server;
  server.SetName("trafficServer");
  server.SetCharCount(3);
  server.SetBehaviourName("walker");
  server.SetSharedCharacterName("cars");
  server.SetTrafficWayName("ring");
  server.SetRotateYOnly(1);
  ok = ok && Save(server, false, folder + "/server.bin");
  // Tracks: rotation keys, vectors, and booleans with their key times.
  PAniQuat rotation;
  rotation.SetName("spin");
  rotation.AddKey(0.0f, PQuat{0.0f, 0.0f, 0.0f, 1.0f});
  rotation.AddKey(10.0f, PQuat{0.0f, 0.0f, 1.0f, 0.0f});
  PAniVec3 path;
  path.AddKey(0.0f, PVec3{1.0f, 2.0f, 3.0f});
  path.AddKey(4.0f, PVec3{0.0f, 0.0f, 0.0f});
  PAniBool flag;
  flag.AddKey(2.0f, 1);
  PAniClip clip;
  clip.SetName("walk");
  clip.SetEndFrame(30.0f);
  clip.SetStoreAnims(true);
  PAniFloat* height = PAniFloat::CreateNamed("height");
  height->AddKey(0.0f, 1.0f);
  height->AddKey(30.0f, 2.0f);
  clip.AddAnim(height);
  PAniClipEvent step;
  step.SetAniPlayer("hero");
  step.SetEventName("step");
  step.SetFrame(15);
  ok = ok && Save(clip, false, folder + "/clip.bin") && Save(step, true, folder + "/event.bin");
  ok = ok && Save(rotation, false, folder + "/quat.bin") &&
       Save(path, true, folder + "/vec3.bin") && Save(flag, false, folder + "/bool.bin");

  // A controller: a channel with one track per clip, two clips, one handler set whose
  // handler holds a clip track with one placement and the shared empty track.
  PAniController controller;
  controller.SetName("control");
  PAniChannel* channel = PAniChannel::CreateNamed("x");
  channel->SetTargetName("box");
  channel->SetTargetAttributeName("X");
  for (const char* name : {"idle", "run"}) {
    PAniClip* each = PAniClip::CreateNamed(name);
    each->SetEndFrame(10.0f);
    controller.AddClip(each);
    PAniFloat* track = PAniFloat::CreateNamed("");
    track->AddKey(0.0f, 1.0f);
    channel->AddAnim(track);
  }
  controller.AddChannel(channel);
  auto* placement = PATrackClip::CreateNamed("p");
  placement->SetClipSource("run");
  placement->SetDuration(10.0f);
  auto* clipTrack = PATrackAni::CreateNamed("");
  clipTrack->AddClip(placement);
  clipTrack->AddKeyTime(0.0f);
  auto* handler = PATracksHandler::CreateNamed("");
  handler->AddTrack(clipTrack);
  handler->AddTrack(GetDummyTrackAni());
  auto* set = new PAniClipBlender::HandlerSet();
  set->Add(handler);
  controller.GetAniClipBlender().AddTracksHandlerGroup(set);
  ok = ok && Save(controller, false, folder + "/controller.bin");
  // A char ref, a definition in its category and a character with its model stream.
  POCharRef charRef;
  charRef.SetName("ref");
  charRef.CreateFrame();
  charRef.SetCharFileName("props/crate.prc");
  charRef.SetCharName("Crate");
  PCharInfoCategory category;
  category.SetName("props");
  auto* info = PCharInfoDNode::CreateNamed("crate");
  info->SetLODThreshold0(50.0f);
  info->SetCharName("Crate");
  category.AddCharDef(info);
  PCharacter* character = PCharacter::CreateNamed("crate");
  character->SetFileName("crate");
  character->SetClump(RpClump::CreateWithSphere(PVec3{0.0f, 1.0f, 0.0f}, 1.0f));
  ok = ok && Save(charRef, false, folder + "/charref.bin") &&
       Save(category, true, folder + "/chardefs.bin") &&
       Save(*character, false, folder + "/character.bin");
  delete character;
  return ok ? 0 : 1;
}
