/*
 * Reads scene and animation files token by token through the one global reader and builds objects,
 * materials, curves, lights, cameras and animation data into a group. LoadSceneFile sets the
 * loader state, reads the scene file, then the animations and last the companion files.
 * ReadSceneStatement picks a reader by keyword and recurses through the children lists of
 * transform statements. The readers share g_state, where a nested statement finds its parent
 * object and the target group. A reader must consume its whole block, wanted or not, because the
 * next statement starts where it stopped.
 */
#include "scene/import/PSceneLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "anim/PATrack.h"
#include "anim/control/PAniChannel.h"
#include "anim/PAniClip.h"
#include "anim/control/PAniController.h"
#include "anim/PAnim.h"
#include "core/CLogFile.h"
#include "core/PBinaryFileReader.h"
#include "core/PContentNames.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "core/PStringArray.h"
#include "core/SFileFunctions.h"
#include "engine/IScriptHost.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeFactory.h"
#include "engine/game/PInitActionPython.h"
#include "engine/script/PPythonMaster.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PSuperMaterial.h"
#include "gfx/PTexture.h"
#include "scene/level/PGameContentScope.h"
#include "scene/level/PLevel.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/ILoadProgress.h"
#include "scene/nodes/PBoundingBox.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"
#include "scene/curves/PCurve.h"

namespace {

// Transform statements nest through their children lists; a deeper one is skipped whole.
constexpr int kMaxStatementDepth = 512;

// The loader's state: one set for the program, reset by every LoadSceneFile.
struct SLoaderState {
  // The group that receives top-level objects, materials and controllers; not owned. It stays set
  // after the scene file is read, because LoadAnimationFile adds its controllers and channels
  // here.
  PGroup* target = nullptr;
  // Equal to target when that group has a character, else null. When set, transform statements
  // look up existing objects by name instead of building one from the keyword.
  PGroup* character = nullptr;
  // The object whose body is being read, null at top level. ReadTransformStatement sets it and
  // puts the old value back, so children and curves attach to the right object.
  PObject* parent = nullptr;
  int depth = 0;               // transform statements open around the one being read
  bool depthReported = false;  // the file's too-deep statement has been logged
};

SLoaderState g_state;
PString g_fileName;  // the file being read, for the log

// One reader serves the program, so files are read one after another: the scene file is closed
// before its first animation file opens.
PBinaryFileReader& Reader() { return PBinaryFileReader::GetGlobal(); }

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The end of a body: "}", the empty token, or the end of the file.
bool NextField(const char*& field) {
  // A caller has to read the field's value before calling again, even one it has no use for,
  // because the next token is taken as a field name.
  field = Reader().ReadString();
  return Reader().IsValid() && field[0] != '\0';
}

bool OpenFile(const char* path) {
  PString name = path;
  PRessourceMaster::ConvertToPlatformSpecificPathInPlace(name);
  g_fileName = name;
  // Only the nesting count and its log flag start anew here. Target, character and parent stay, so
  // an animation file opened after the scene still builds into the same group.
  g_state.depth = 0;
  g_state.depthReported = false;
  return Reader().Open(name.c_str());
}

void CloseFile() {
  if (Reader().GetFile() != nullptr) {
    GetFileFunctions()->close(Reader().GetFile());
  }
}

void ReadStatements() {
  while (Reader().IsValid()) {
    ReadSceneStatement();
  }
}

PVec4 Opaque(const PVec3& c) { return PVec4{c.x, c.y, c.z, 1.0f}; }

PVec3 ClampColour(PVec3 c) {
  c.x = std::clamp(c.x, 0.0f, 1.0f);
  c.y = std::clamp(c.y, 0.0f, 1.0f);
  c.z = std::clamp(c.z, 0.0f, 1.0f);
  return c;
}

// A node of the named class through the factory, or null when it is not known or not built.
template <class T>
T* CreateByTypeName(const char* className, const char* name) {
  PNode* node = GetNodeFactory()->CreateNodeByTypeName(className);
  T* typed = dynamic_cast<T*>(node);
  if (typed == nullptr) {
    delete node;
    return nullptr;
  }
  typed->SetName(name);
  return typed;
}

// ---------------------------------------------------------------------------------------
// Textures

// A texture node: its file without folder and extension names the texture.
void ReadTextureNode(PMaterial* material, int slot) {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return;
  }
  PString textureName = Reader().GetNodeName();
  PString file;
  int mirrorU = 0;
  int mirrorV = 0;
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "wrapU") || Is(field, "wrapV") || Is(field, "useAlpha") || Is(field, "chrome") ||
        Is(field, "cubeMap") || Is(field, "startIndex") || Is(field, "endIndex") ||
        Is(field, "blendMode")) {
      Reader().ReadInt();
    } else if (Is(field, "mirrorU")) {
      mirrorU = Reader().ReadBool();
    } else if (Is(field, "mirrorV")) {
      mirrorV = Reader().ReadBool();
    } else if (Is(field, "file")) {
      file = Reader().ReadText();
    }
  }
  PTexture* texture = CreatePTexture(textureName.c_str());
  if (texture == nullptr) {
    return;
  }
  // Slots 3 and 4 cast without a check: ReadTextureSet passes them only when its dynamic cast to
  // PSuperMaterial succeeded. Slot 2 is behind the same test there, though its setter is on
  // PMaterial.
  switch (slot) {
    case 0:
      material->SetTextureNode(texture);
      break;
    case 1:
      material->SetDualTextureNode(texture);
      break;
    case 2:
      material->SetEnvTextureNode(texture);
      break;
    case 3:
      static_cast<PSuperMaterial*>(material)->SetBumpTextureNode(texture);
      break;
    default:
      static_cast<PSuperMaterial*>(material)->SetSpecTextureNode(texture);
      break;
  }
  PString base = file.GetFileName();
  base.CutExtension();
  texture->AttachAndSetName(material, base.c_str());
  texture->SetMirrorU(mirrorU);
  texture->SetMirrorV(mirrorV);
}

void ReadTextureSet(PMaterial* material) {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return;
  }
  auto* super = dynamic_cast<PSuperMaterial*>(material);
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "texture")) {
      // The slot depends on what the material already has: the first texture goes to slot 0, and
      // once GetTexture() is set, later ones go to slot 1.
      ReadTextureNode(material, material->GetTexture() == nullptr ? 0 : 1);
    } else if (Is(field, "envmap") || Is(field, "bumpmap") || Is(field, "specmap")) {
      // Only a PSuperMaterial takes these maps. For another material the node is still consumed
      // whole, or its fields would be read as fields of the set.
      if (super == nullptr) {
        if (Reader().NextNode() == PFileReader::kNodeDef) {
          Reader().SkipToBlockEnd();
        }
        continue;
      }
      ReadTextureNode(material, Is(field, "envmap") ? 2 : Is(field, "bumpmap") ? 3 : 4);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Animation statements

// The smallest token: a type byte and four bytes. Array loops need no bound of their own:
// they stop where the reader becomes invalid at the end of the file.
constexpr std::uint32_t kTokenBytes = 5;

// The target group's animation controller of that name (exact), or null.
PAniController* FindAniControlByName(PGroup* group, const char* name) {
  if (group == nullptr) {
    return nullptr;
  }
  PNodeHandleArray<PAniControllerBase>& controllers = group->GetAniControllers();
  for (int i = 0; i < controllers.GetCount(); ++i) {
    PAniControllerBase* controller = controllers.Get(i);
    if (controller != nullptr && std::strcmp(controller->GetName(), name) == 0) {
      return dynamic_cast<PAniController*>(controller);
    }
  }
  return nullptr;
}

// Adds clips to the target's controller of the same name, or to a new one that joins the group
// only after its clips are read. A second file with the same block name thus extends the first
// file's controller. With no target group the new controller is deleted again.
void ReadAniBlockStatement() {
  PString name = Reader().GetNodeName();
  PAniController* controller = FindAniControlByName(g_state.target, name.c_str());
  const bool created = controller == nullptr;
  if (created) {
    controller = PAniController::CreateNamed(name.c_str());
  }
  const char* field = nullptr;
  while (NextField(field)) {
    if (!Is(field, "clips")) {
      continue;
    }
    const std::int32_t count = Reader().ReadInt();
    for (std::int32_t i = 0; i < count && Reader().IsValid(); ++i) {
      PString clipName = Reader().ReadText();
      const float start = Reader().ReadFloat();
      const float end = Reader().ReadFloat();
      const float fps = Reader().ReadFloat();
      if (!Reader().IsValid()) {
        break;
      }
      PAniClip* clip = PAniClip::CreateNamed(clipName.c_str());
      clip->SetStartFrame(start);
      clip->SetEndFrame(end);
      clip->SetFps(fps);
      controller->AddClip(clip);
    }
  }
  if (!created) {
    return;
  }
  if (g_state.target != nullptr) {
    g_state.target->AddChild(controller);
  } else {
    delete controller;
  }
}

// One element of a track's "values" into the track of that kind.
void ReadTrackValue(PAnim* track) {
  if (auto* vectors = dynamic_cast<PAniVec3*>(track)) {
    const PVec3 v = Reader().ReadVec3();
    if (Reader().IsValid()) {
      vectors->AddValue(v);
    }
  } else if (auto* rotations = dynamic_cast<PAniQuat*>(track)) {
    const PQuat q = Reader().ReadRotation();
    if (Reader().IsValid()) {
      rotations->AddValue(q);
    }
  } else if (auto* floats = dynamic_cast<PAniFloat*>(track)) {
    const float v = Reader().ReadFloat();
    if (Reader().IsValid()) {
      floats->AddValue(v);
    }
  } else if (track != nullptr) {
    // Booleans and integers: the float truncated toward zero.
    const float v = Reader().ReadFloat();
    // Converting NaN, an infinity or a float outside the int range is undefined in C++, so such
    // values become 0. 2147483520 is the largest float below 2^31; the strict comparison turns it
    // into 0 as well. Otherwise 2.9 gives 2 and -2.9 gives -2.
    const int value = std::isfinite(v) && std::fabs(v) < 2147483520.0f ? int(v) : 0;
    if (!Reader().IsValid()) {
      return;
    }
    if (auto* bools = dynamic_cast<PAniBool*>(track)) {
      bools->AddValue(value);
    } else if (auto* ints = dynamic_cast<PAniInt*>(track)) {
      ints->AddValue(value);
    }
  } else {
    // A track of another kind: each element taken as one float and dropped.
    Reader().ReadFloat();
  }
}

// A key-track node: the header's type selects the track (null for any other type).
PAnim* ReadKeyTrackNode() {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return nullptr;
  }
  PString type = Reader().GetNodeType();
  const char* kind = type.c_str();
  PAnim* track = Is(kind, "AniVec3")    ? static_cast<PAnim*>(PAniVec3::CreateNamed(""))
                 : Is(kind, "AniFloat") ? static_cast<PAnim*>(PAniFloat::CreateNamed(""))
                 : Is(kind, "AniQuat")  ? static_cast<PAnim*>(PAniQuat::CreateNamed(""))
                 : Is(kind, "AniBool")  ? static_cast<PAnim*>(PAniBool::CreateNamed(""))
                 : Is(kind, "AniInt")   ? static_cast<PAnim*>(PAniInt::CreateNamed(""))
                                        : nullptr;
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "aniClip")) {
      Reader().ReadInt();
    } else if (Is(field, "keys")) {
      const std::int32_t count = Reader().ReadInt();
      for (std::int32_t i = 0; i < count && Reader().IsValid(); ++i) {
        const float t = Reader().ReadFloat();
        if (track != nullptr && Reader().IsValid()) {
          track->AddKeyTime(t);
        }
      }
    } else if (Is(field, "values")) {
      const std::int32_t count = Reader().ReadInt();
      for (std::int32_t i = 0; i < count && Reader().IsValid(); ++i) {
        ReadTrackValue(track);
      }
    }
  }
  return track;
}

// Collects the tracks first and looks up the controller at the end, since aniControl may stand
// after the tracks in the body. The tracks belong to this function until AddAnim; without a
// controller they are deleted. The controller must already exist, so an AniBlock has to come
// before its channels.
void ReadAniChannelStatement() {
  PString name = Reader().GetNodeName();
  std::vector<PAnim*> tracks;
  PString target;
  PString targetGroup;
  PString targetAttribute;
  PString controllerName;
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "anim")) {
      if (PAnim* track = ReadKeyTrackNode()) {
        tracks.push_back(track);
      }
    } else if (Is(field, "target")) {
      target = Reader().ReadText();
    } else if (Is(field, "targetGroup")) {
      targetGroup = Reader().ReadText();
    } else if (Is(field, "targetAttr")) {
      targetAttribute = Reader().ReadText();
    } else if (Is(field, "aniControl")) {
      controllerName = Reader().ReadText();
    }
  }
  PAniController* controller = FindAniControlByName(g_state.target, controllerName.c_str());
  if (controller == nullptr) {
    for (PAnim* track : tracks) {
      delete track;
    }
    return;
  }
  // An existing channel of the name only gains the tracks; its target names stay as the first
  // statement set them. Several files can thus add their tracks to one channel.
  PAniChannel* channel = controller->GetAniChannels().FindByName(name.c_str());
  if (channel == nullptr) {
    channel = PAniChannel::CreateNamed(name.c_str());
    channel->SetTargetName(target.c_str());
    channel->SetTargetGroupName(targetGroup.c_str());
    channel->SetTargetAttributeName(targetAttribute.c_str());
    controller->GetAniClipBlender().AddChannel(channel);
  }
  for (PAnim* track : tracks) {
    channel->AddAnim(track);
  }
}

PATrackClip* ReadTrackClipNode() {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return nullptr;
  }
  PATrackClip* clip = PATrackClip::CreateNamed(Reader().GetNodeName());
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "clipSource")) {
      clip->SetClipSource(Reader().ReadText());
    } else if (Is(field, "blendClip")) {
      clip->SetBlendClip(Reader().ReadText());
    } else if (Is(field, "cycle")) {
      clip->SetCycle(Reader().ReadFloat());
    } else if (Is(field, "weight")) {
      clip->SetWeight(Reader().ReadFloat());
    } else if (Is(field, "scale")) {
      clip->SetScale(Reader().ReadFloat());
    } else if (Is(field, "startFrame")) {
      clip->SetStartFrame(Reader().ReadFloat());
    } else if (Is(field, "duration")) {
      clip->SetDuration(Reader().ReadFloat());
    } else if (Is(field, "offset")) {
      clip->SetOffset(Reader().ReadInt());
    } else if (Is(field, "enable")) {
      clip->SetEnable(Reader().ReadInt());
    }
  }
  return clip;
}

// A track node: its placements on a new clip track, or the shared empty track.
PATrackAni* ReadTrackNode() {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return nullptr;
  }
  PATrackAni* track = nullptr;
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "trackIndex")) {
      Reader().ReadInt();
    } else if (Is(field, "trackClip")) {
      if (PATrackClip* clip = ReadTrackClipNode()) {
        if (track == nullptr) {
          track = PATrackAni::CreateNamed("");
        }
        track->AddClip(clip);
        // Clip and key time are added in pairs, so the track gets as many keys as clips. The start
        // frame is known by now, because ReadTrackClipNode has read the clip's whole body.
        track->AddKeyTime(clip->GetStartFrame());
      }
    }
  }
  // The shared empty track keeps this track's place in the handler, so track i stays at index i
  // for the channels, which are bound by position.
  return track != nullptr ? track : GetDummyTrackAni();
}

PATracksHandler* ReadTracksHandlerNode() {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return nullptr;
  }
  PATracksHandler* handler = PATracksHandler::CreateNamed("");
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "clip")) {
      Reader().ReadInt();
    } else if (Is(field, "track")) {
      if (PATrackAni* track = ReadTrackNode()) {
        handler->AddTrack(track);
      }
    }
  }
  return handler;
}

// Builds one channel per track and binds channel i to track i of a new handler group on the
// target's controller. trackCount must come before the handlers, since only channels already made
// are bound. Handlers and channels belong to this function until the blender takes them at the
// end; without a controller they are deleted.
void ReadTrackChannelsStatement() {
  PAniController* controller = g_state.target != nullptr
                                   ? dynamic_cast<PAniController*>(g_state.target->GetAniControl())
                                   : nullptr;
  PString charRefName;
  PString targetGroup;
  std::vector<PAniChannel*> channels;
  auto* handlers = new PAniClipBlender::HandlerSet();
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "charRefName")) {
      charRefName = Reader().ReadText();
    } else if (Is(field, "targetGroup")) {
      targetGroup = Reader().ReadText();
    } else if (Is(field, "trackCount")) {
      const std::int32_t count = Reader().ReadInt();
      // Each channel takes a track of a later handler, whose node is at least a header.
      const std::int32_t room = int(std::min<std::uint32_t>(count > 0 ? std::uint32_t(count) : 0,
                                                            Reader().BytesLeft() / kTokenBytes));
      // With a count of 1000 and 40 bytes left, 40 / 5 = 8 channels are made; a negative count
      // makes none.
      for (std::int32_t i = 0; i < room; ++i) {
        channels.push_back(PAniChannel::CreateNamed(charRefName.c_str()));
      }
    } else if (Is(field, "handler")) {
      PATracksHandler* handler = ReadTracksHandlerNode();
      if (handler == nullptr) {
        continue;
      }
      handlers->Add(handler);
      // The number of groups already there is the index the new group will get from
      // AddTracksHandlerGroup below: with 2 groups present, the channels bind to group 2. The
      // handlers of this statement share that index, so the group must not be added before the
      // loop ends.
      const int group =
          controller != nullptr ? controller->GetAniClipBlender().GetTracksHandlerGroupCount() : 0;
      for (int i = 0; i < int(channels.size()) && i < handler->GetTrackCount(); ++i) {
        channels[i]->BindTrack(group, i);
      }
    }
  }
  if (controller == nullptr) {
    for (PATracksHandler* handler : *handlers) {
      delete handler;
    }
    delete handlers;
    for (PAniChannel* channel : channels) {
      delete channel;
    }
    return;
  }
  PAniClipBlender& blender = controller->GetAniClipBlender();
  blender.AddTracksHandlerGroup(handlers);
  for (PAniChannel* channel : channels) {
    // The target names are set only now, when the whole body has been read, because charRefName
    // and targetGroup may stand after trackCount.
    channel->SetTargetName(charRefName.c_str());
    channel->SetTargetGroupName(targetGroup.c_str());
    blender.AddChannel(channel);
  }
}

// ---------------------------------------------------------------------------------------
// Statements

void ReadMaterialStatement(const char* keyword) {
  // The keyword names the class: SuperMaterial gives PSuperMaterial. ReadSceneStatement passes
  // only its three material keywords, so a file cannot name another class here.
  PString className = PString("P") + keyword;
  PString name = Reader().GetNodeName();
  auto* material = CreateByTypeName<PMaterial>(className.c_str(), name.c_str());
  if (material == nullptr) {
    Reader().SkipToBlockEnd();
    return;
  }
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "texture")) {
      ReadTextureSet(material);
    } else if (Is(field, "diffuseColor")) {
      material->SetDiffuse(Opaque(Reader().ReadVec3()));
    } else if (Is(field, "emissiveColor")) {
      material->SetEmissive(Opaque(Reader().ReadVec3()));
    } else if (Is(field, "ambientColor")) {
      material->SetAmbient(Opaque(Reader().ReadVec3()));
    } else if (Is(field, "specularColor")) {
      material->SetSpecular(Opaque(Reader().ReadVec3()));
    } else if (Is(field, "transparency")) {
      material->SetTransparency(Reader().ReadFloat());
    } else if (Is(field, "shininess") || Is(field, "alphaKeyValue")) {
      Reader().ReadFloat();
    } else if (Is(field, "vertexShader") || Is(field, "zBias") || Is(field, "diffIsAlpha") ||
               Is(field, "useAlphaVerts") || Is(field, "useEmissiveVerts") ||
               Is(field, "preLight") || Is(field, "wood")) {
      Reader().ReadInt();
    }
  }
  if (g_state.target != nullptr) {
    g_state.target->AddMaterial(material);
  }
  // A group keeps the first material of a name only.
  if (g_state.target == nullptr || g_state.target->GetMaterials().IndexOf(material) < 0) {
    delete material;
  }
}

// A vec3 in the file: three tokens of a type byte and four bytes.
constexpr std::uint32_t kPointBytes = 15;

// The curve of the header's name with its flags and points becomes the enclosing object's
// shape; at top level the statement is read and dropped.
void ReadCurveStatement(bool nurbs) {
  PString name = Reader().GetNodeName();
  PCurve* curve = g_state.parent == nullptr ? nullptr
                  : nurbs                   ? PNurbsCurve::CreateNamed(name.c_str())
                                            : PCurve::Create(name.c_str());
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "curveFlag")) {
      std::int32_t flags = Reader().ReadInt();
      if (curve != nullptr) {
        curve->SetCurveFlags(flags);
      }
    } else if (Is(field, "coords")) {
      std::int32_t count = Reader().ReadInt();
      // Room only for what the bytes left can hold: a point is three float tokens.
      if (curve != nullptr && count > 0) {
        // A count of 500 with 150 bytes left reserves 150 / 15 = 10 points, so a wrong count
        // cannot ask for more memory than the file can fill.
        curve->ReservePoints(
            int(std::min<std::uint32_t>(count, Reader().BytesLeft() / kPointBytes)));
      }
      // The count is bounded by the reader: a point cut off ends the file.
      for (std::int32_t i = 0; i < count && Reader().IsValid(); ++i) {
        PVec3 point = Reader().ReadVec3();
        if (curve != nullptr && Reader().IsValid()) {
          curve->AddPoint(point);
        }
      }
    }
  }
  if (curve != nullptr) {
    g_state.parent->SetShape(curve);
  }
}

// The "shape" field of a transform statement.
void ReadShapeField(PObject* object) {
  if (Reader().NextNode() != PFileReader::kNodeDef) {
    return;
  }
  PString type = Reader().GetNodeType();
  PString name = Reader().GetNodeName();
  const PImportSettings& settings = GetImportSettings();
  const char* field = nullptr;
  if (Is(type.c_str(), "Camera")) {
    if (settings.ImportCameras == 0) {
      Reader().SkipToBlockEnd();
      return;
    }
    PCamera* camera = CreatePCamera(name.c_str());
    while (NextField(field)) {
      if (Is(field, "focalLength")) {
        float focalLength = Reader().ReadFloat();
        if (camera != nullptr) {
          camera->SetFocalLength(focalLength);
        }
      } else if (Is(field, "horizontalAperture")) {
        Reader().ReadFloat();
      }
    }
    if (camera != nullptr) {
      camera->SetUseTargetPosition(0);
      object->SetShape(camera);
    }
    return;
  }
  // These two types depend on ImportLights alone, so their block can be skipped unread; point and
  // spot lights need their body read first.
  if (Is(type.c_str(), "AmbientLight") || Is(type.c_str(), "DirectionalLight")) {
    if (settings.ImportLights == 0) {
      Reader().SkipToBlockEnd();
      return;
    }
    PLight* light = Is(type.c_str(), "AmbientLight")
                        ? static_cast<PLight*>(CreatePAmbientLight(name.c_str()))
                        : static_cast<PLight*>(CreatePDirectionalLight(name.c_str()));
    light->CreateRwLight();
    while (NextField(field)) {
      if (Is(field, "intensity")) {
        light->SetIntensity(Reader().ReadFloat());
      } else if (Is(field, "color")) {
        light->SetColor(Opaque(ClampColour(Reader().ReadVec3())));
      } else if (Is(field, "shadowLight")) {
        light->SetShadowLight(Reader().ReadBool());
      }
    }
    object->SetShape(light);
    return;
  }
  if (Is(type.c_str(), "PointLight") || Is(type.c_str(), "SpotLight")) {
    const bool spot = Is(type.c_str(), "SpotLight");
    // The values are kept in locals because localLight, which decides whether a light is built
    // when ImportLights is 0, stands inside the body. Where a field is missing, the intensity is
    // 1, the colour white and the spot cone 45.
    float intensity = 1.0f;
    PVec3 colour{1.0f, 1.0f, 1.0f};
    int shadowLight = 0;
    int localLight = 0;
    float coneAngle = 45.0f;
    while (NextField(field)) {
      if (Is(field, "intensity")) {
        intensity = Reader().ReadFloat();
      } else if (Is(field, "color")) {
        colour = ClampColour(Reader().ReadVec3());
      } else if (Is(field, "shadowLight")) {
        shadowLight = Reader().ReadBool();
      } else if (Is(field, "localLight")) {
        localLight = Reader().ReadBool();
      } else if (spot && Is(field, "coneAngle")) {
        coneAngle = Reader().ReadFloat();
      }
    }
    if (settings.ImportLights == 0 && localLight == 0) {
      return;
    }
    PSpotLight* spotLight = spot ? CreatePSpotLight(name.c_str()) : nullptr;
    PLight* light = spot ? static_cast<PLight*>(spotLight)
                         : static_cast<PLight*>(CreatePPointLight(name.c_str()));
    light->CreateRwLight();
    light->SetIntensity(intensity);
    light->SetShadowLight(shadowLight);
    light->SetColor(Opaque(colour));
    light->SetLocalLight(localLight);
    if (spotLight != nullptr) {
      spotLight->SetConeAngle(coneAngle);
    }
    object->SetShape(light);
    return;
  }
  // Any other type sets render flags on the shape the object already has.
  PShape* shape = object->GetShape();
  while (NextField(field)) {
    if (Is(field, "shader")) {
      continue;
    }
    if (Is(field, "selfEmissive") || Is(field, "alphaMesh") || Is(field, "decalMesh") ||
        Is(field, "srcBlending") || Is(field, "destBlending") || Is(field, "alphaPriority")) {
      std::int32_t value = Reader().ReadInt();
      if (shape == nullptr) {
        continue;
      }
      if (Is(field, "selfEmissive")) {
        shape->SetIsSelfEmissive(value);
      } else if (Is(field, "alphaMesh")) {
        shape->SetIsAlphaMesh(value);
      } else if (Is(field, "decalMesh")) {
        shape->SetIsDecalMesh(value);
      } else if (Is(field, "srcBlending")) {
        shape->SetSrcBlending(value);
      } else if (Is(field, "destBlending")) {
        shape->SetDestBlending(value);
      } else {
        shape->SetAlphaPriority(value);
      }
    }
  }
}

enum class ObjectKind { kPlain, kCharRef, kSensor, kMissionPoint, kWayPointBox, kWalkableBox };

// Also true for kMissionPoint, although CreateObject names no class for it and builds a plain
// object: its box fields go to that object's local box.
bool HasBox(ObjectKind kind) { return kind != ObjectKind::kPlain && kind != ObjectKind::kCharRef; }

// The object of the keyword's kind; kinds built above the scene come from the node factory,
// a plain object stands in for one that is not built.
PObject* CreateObject(ObjectKind kind, const char* name) {
  const char* className = nullptr;
  switch (kind) {
    case ObjectKind::kCharRef:
      className = "POCharRef";
      break;
    case ObjectKind::kSensor:
      className = "PProxymitySensor";
      break;
    case ObjectKind::kWayPointBox:
      className = "PWayPointBox";
      break;
    case ObjectKind::kWalkableBox:
      className = "PWalkableBox";
      break;
    default:
      break;
  }
  PObject* object = className != nullptr ? CreateByTypeName<PObject>(className, name) : nullptr;
  if (object == nullptr) {
    object = new PObject;
    object->SetName(name);
  }
  return object;
}

// Reads one object and, through its children field, everything below it. In a character file it
// first looks for an object of that name and adds to it; only a missing one is made. A new nested
// object joins its parent before the body is read, while a top-level one joins the target group at
// the end, with its transform set.
void ReadTransformStatement(ObjectKind kind) {
  // The recursion uses the program's stack, so its depth is bounded: statements at depth 0 to 511
  // are read, one at depth 512 is skipped with all its children. The log flag keeps a file with
  // many such statements to one message.
  if (g_state.depth >= kMaxStatementDepth) {
    if (!g_state.depthReported) {
      PENGINE_ERROR("scene file '%s': statements nested more than %d deep (skipped)",
                    g_fileName.c_str(), kMaxStatementDepth);
      g_state.depthReported = true;
    }
    Reader().SkipToBlockEnd();
    return;
  }
  PString name = Reader().GetNodeName();
  PObject* object = nullptr;
  bool existing = false;
  // ImportModel loads the model before its scene file, so the character's objects can be found by
  // name. The keyword's kind does not choose a class on this path.
  if (g_state.character != nullptr) {
    object = dynamic_cast<PObject*>(g_state.character->GetObjectByName(name.c_str()));
    existing = object != nullptr;
    if (!existing) {
      object = new PObject;
      object->SetName(name.c_str());
    }
  } else {
    object = CreateObject(kind, name.c_str());
  }
  if (!existing) {
    if (object->GetFrame() == nullptr) {
      object->CreateFrame();
      object->SyncFromFrame();
    }
    if (g_state.parent != nullptr) {
      g_state.parent->AddChild(object);
    }
  }
  // Nested statements take this object as their parent until the old value is put back after the
  // loop. A return added in between would leave later siblings hanging below this object.
  PObject* previous = g_state.parent;
  PObject* enclosing = previous;
  g_state.parent = object;

  PQuat rotation{0.0f, 0.0f, 0.0f, 1.0f};
  PVec3 translation{0.0f, 0.0f, 0.0f};
  PVec3 scale{1.0f, 1.0f, 1.0f};
  bool charRef = kind == ObjectKind::kCharRef;
  const char* field = nullptr;
  while (NextField(field)) {
    if (Is(field, "rotation")) {
      rotation = Reader().ReadRotation();
    } else if (Is(field, "translation")) {
      translation = Reader().ReadVec3();
    } else if (Is(field, "scale")) {
      scale = Reader().ReadVec3();
    } else if (Is(field, "center")) {
      Reader().ReadVec3();
    } else if (Is(field, "shape")) {
      ReadShapeField(object);
    } else if (Is(field, "behaviours") || Is(field, "USE")) {
      Reader().ReadText();
    } else if (Is(field, "children")) {
      // Children go through ReadSceneStatement, so materials and curves may stand here too; a
      // curve becomes this object's shape. The loop ends at the list end, or at the end of the
      // file when the list is not closed.
      ++g_state.depth;
      while (Reader().IsValid() && ReadSceneStatement() != PFileReader::kNodeListEnd) {}
      --g_state.depth;
    } else if (charRef && (Is(field, "characterFileName") || Is(field, "characterName") ||
                           Is(field, "dualTextureName"))) {
      PString value = Reader().ReadText();
      const char* attribute = Is(field, "characterFileName") ? "CharFileName"
                              : Is(field, "characterName")   ? "CharName"
                                                             : "DualTextureName";
      object->SetAttribute(attribute, value.c_str());
    } else if (charRef && Is(field, "FullInstance")) {
      continue;
    } else if (charRef && Is(field, "useNoInstance")) {
      Reader().ReadBool();
    } else if (HasBox(kind) && (Is(field, "bBoxMin") || Is(field, "bBoxMax"))) {
      PVec3 point = Reader().ReadVec3();
      PBoundingBox* box = object->GetLocalBoundingBox();
      if (box == nullptr) {
        continue;
      }
      // bBoxMin starts the box from one point and bBoxMax extends it, so the minimum has to come
      // first in the body; the sphere is updated after the second point.
      if (Is(field, "bBoxMin")) {
        box->SetPoint(point);
      } else {
        box->AddPoint(point);
        box->UpdateSphere();
      }
    }
  }
  g_state.parent = previous;
  if (existing) {
    // An object the character already had keeps its rotation, its position and its place in the
    // hierarchy. Only the scale is taken, as its base scale, and that is 1, 1, 1 without a scale
    // field.
    object->SetBaseScale(scale);
    return;
  }
  object->SetQuaternion(rotation);
  object->SetPosition(translation);
  object->SetScale(scale);
  // A nested object was added to its parent above, so only a top-level one goes to the group.
  // Without a target group it would have no owner and is deleted.
  if (enclosing == nullptr) {
    if (g_state.target != nullptr) {
      g_state.target->AddChild(object);
    } else {
      delete object;
    }
  }
}

struct SKeyword {
  const char* name;
  ObjectKind kind;
};

// Keywords match exactly, case included, and each row leads to ReadTransformStatement. A new kind
// needs its row here and, if it has a class of its own, a case in CreateObject.
constexpr SKeyword kTransforms[] = {
    {"Transform", ObjectKind::kPlain},         {"CharacterRef", ObjectKind::kCharRef},
    {"ProxymitySensor", ObjectKind::kSensor},  {"MissionPoint", ObjectKind::kMissionPoint},
    {"WayPointBox", ObjectKind::kWayPointBox}, {"WalkableBox", ObjectKind::kWalkableBox},
};

// Gate for the Python companions: when the current load may not run scripts, the file is logged
// and passed over, and the rest of the load goes on.
bool TrustedCompanion(const PString& file) {
  if (IsScriptTrustedLoad()) {
    return true;
  }
  PENGINE_WARNING("Scene companion %s ignored: outside content runs no scripts", file.c_str());
  return false;
}

// A model of the data root's own characters folder (not of a level's): the game's own.
bool IsGameModel(const PString& base) {
  auto slashes = [](std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
  };
  const std::string folder = slashes(std::string(GetDataRootPath()) + "characters/");
  const std::string path = slashes(base.c_str());
  // The path must lie directly in the folder: with the root data/, data/characters/bob passes,
  // data/characters/town/bob fails on the extra slash and data/characters/..bob on the two dots.
  // The folder alone fails the length test. The comparison is case-sensitive.
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         path.find('/', folder.size()) == std::string::npos &&
         path.find("..", folder.size()) == std::string::npos;
}

// Looks beside the scene file for three optional files. The init script is only registered on the
// group as an init action, the attribute script runs at once, and the entities are loaded only
// when there is a current level.
void LoadCompanions(const PString& base, PGroup* group) {
  SFileFunctions* files = GetFileFunctions();
  PString script = base + ".py";
  if (files->exists(script.c_str()) && TrustedCompanion(script)) {
    // The init action joins its script name to the data root: the name is given relative to it.
    const char* root = GetDataRootPath();
    const int rootLength = int(std::strlen(root));
    const char* name = base.c_str();
    // With the root data/ the base data/levels/a becomes levels/a. A base that does not start with
    // the root is passed on unchanged.
    if (rootLength > 0 && std::strncmp(name, root, size_t(rootLength)) == 0) {
      name += rootLength;
    }
    auto* action = PInitActionPython::CreateNamed("InitActionPython");
    action->SetScriptName(name);
    group->AddInitAction(action);
  }
  PString attributes = base + "_Attributes.py";
  if (files->exists(attributes.c_str()) && TrustedCompanion(attributes)) {
    SetSceneScriptRunning(true);
    GetPythonMaster()->RunFile(attributes.c_str());
    SetSceneScriptRunning(false);
  }
  PString entities = base + ".xml";
  if (files->exists(entities.c_str())) {
    // The entities of the game's own models load with the game's trust, whatever the level;
    // their script companions stay with the level's.
    std::optional<PGameContentScope> own;
    if (IsGameModel(base)) {
      own.emplace();
    }
    if (PLevel* level = GetCurrentLevel()) {
      LevelContents().LoadGroupEntities(*level, group, entities.c_str());
    }
  }
}

// Loads clips into the target group of the last LoadSceneFile. Without clip names one .pan file is
// taken, beside the scene or else from the shared characters folder. With names, a clip has its
// own file, looked for in the level first and then in the characters folder. A clip found in
// neither is passed over without an error here.
void LoadAnimations(const PString& base, const PStringArray* clipNames, const char* prefix) {
  PString characters = PString(GetDataRootPath()) + "characters\\";
  int count = clipNames != nullptr ? clipNames->GetCount() : 0;
  if (count == 0) {
    if (LoadAnimationFile((base + ".pan").c_str()) == 0) {
      const PLevel* level = GetCurrentLevel();
      PString shared;
      if (ResolveContentPath(GetDataRootPath(), characters.c_str(),
                             (base.GetFileName() + ".pan").c_str(),
                             level == nullptr || level->IsTrusted(), shared)) {
        LoadAnimationFile(shared.c_str());
      }
    }
    return;
  }
  for (int i = 0; i < count; ++i) {
    LoadProgress().UpdateLoadingScreen();
    const PString& clip = clipNames->GetAt(i);
    // A clip the group's first controller already holds is not loaded again.
    auto* controller = g_state.target != nullptr
                           ? dynamic_cast<PAniController*>(g_state.target->GetDefaultAniControl())
                           : nullptr;
    // The test uses the bare clip name, not the prefixed file name. The controller is looked up
    // again for each clip, because the file loaded before may have added the group's first one.
    if (controller != nullptr && controller->GetAniClips().FindByName(clip.c_str()) != nullptr) {
      continue;
    }
    // Prefix hero and clip walk give hero__walk; an empty prefix leaves walk.
    PString fileName =
        prefix != nullptr && prefix[0] != '\0' ? PString(prefix) + "__" + clip : clip;
    PString path;
    PLevel* level = GetCurrentLevel();
    if (level != nullptr) {
      PString folder = level->FindLevelFile(fileName.c_str(), "characters\\", ".pan", nullptr, 1);
      if (!folder.IsEmpty()) {
        level->ResolveFilePath(folder.c_str(), (fileName + ".pan").c_str(), path);
      }
    }
    // The characters folder is tried both when the level has no such file and when the one found
    // there does not open.
    if (path.IsEmpty() || LoadAnimationFile(path.c_str()) == 0) {
      PString fallback;
      const bool trusted = level == nullptr || level->IsTrusted();
      if (ResolveContentPath(GetDataRootPath(), characters.c_str(), (fileName + ".pan").c_str(),
                             trusted, fallback)) {
        LoadAnimationFile(fallback.c_str());
      }
    }
  }
}

}  // namespace

PImportSettings& GetImportSettings() {
  static PImportSettings settings;
  return settings;
}

// Reads one statement and dispatches on its type. The header kind is returned so that a children
// loop can see the end of its list; a header that is not a node definition is handed back with
// nothing built.
int ReadSceneStatement() {
  int header = Reader().NextNode();
  if (header != PFileReader::kNodeDef) {
    return header;
  }
  PString keyword = Reader().GetNodeType();
  const char* type = keyword.c_str();
  for (const SKeyword& entry : kTransforms) {
    if (Is(type, entry.name)) {
      ReadTransformStatement(entry.kind);
      return header;
    }
  }
  if (Is(type, "Material") || Is(type, "SuperMaterial") || Is(type, "MaterialOstrel")) {
    ReadMaterialStatement(type);
  } else if (Is(type, "Curve")) {
    ReadCurveStatement(false);
  } else if (Is(type, "NurbsCurve")) {
    ReadCurveStatement(true);
  } else if (Is(type, "AniBlock")) {
    ReadAniBlockStatement();
  } else if (Is(type, "AniChannel")) {
    ReadAniChannelStatement();
  } else if (Is(type, "TrackChannels")) {
    ReadTrackChannelsStatement();
  } else {
    // An unknown statement is skipped with its whole block, so the statements after it still load.
    Reader().SkipToBlockEnd();
  }
  return header;
}

// Builds into the group set by the last LoadSceneFile, since it leaves the target in g_state
// alone. The result 1 means only that the file opened; a file cut off in the middle gives 1 too.
int LoadAnimationFile(const char* path) {
  Reader().Reset();
  if (!OpenFile(path)) {
    return 0;
  }
  ReadStatements();
  CloseFile();
  return 1;
}

// Returns 0 only when the scene file does not open; animations and companions are then not loaded.
// The order matters: first the state, then objects and controllers, then the clips that add to
// them, then the companions. With SkipSceneFile set, only the animations load and the result is 1.
int LoadSceneFile(const char* path, const PStringArray* clipNames, PGroup* group,
                  const char* prefix) {
  Reader().Reset();
  g_state = SLoaderState{};
  g_state.target = group;
  // The group's kind also picks the file: for a character bob.dfx leads to bob.prc, for another
  // group hall.dfx leads to hall.pra.
  g_state.character = group != nullptr && group->GetCharacter() != nullptr ? group : nullptr;
  PString base = path != nullptr ? path : "";
  base.CutExtension();
  // What the scene and its companions load is asked for by the scene file.
  const PString file = base + (g_state.character != nullptr ? ".prc" : ".pra");
  PContentFileScope asker(file.c_str());
  bool skip = GetImportSettings().SkipSceneFile != 0;
  if (!skip) {
    if (group != nullptr) {
      group->SetFilePath(base.c_str());
    }
    if (!OpenFile(file.c_str())) {
      return 0;
    }
    ReadStatements();
    CloseFile();
  }
  LoadAnimations(base, clipNames, prefix);
  if (!skip && group != nullptr) {
    LoadCompanions(base, group);
  }
  return 1;
}
