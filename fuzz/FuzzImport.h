#pragma once
// What the import fuzz targets and their seed writer share: the node classes and the bytes of
// the seeds, written through the project's token and dictionary writers.
#include <string>

#include "render/stream/PStream.h"
#include "engine/PNodeFactory.h"
#include "registry/RegisterTypes.h"
#include "scene/import/PGroupDictionary.h"
#include "scene/import/PTokenWriter.h"
#include "scene/level/PLayer.h"
#include "scene/level/ILevelContents.h"
#include "scene/level/IPlacedClasses.h"
#include "scene/level/ILayerDictionary.h"
#include "scene/nodes/PGroup.h"

inline void RegisterImportFuzzClasses() {
  static const bool registered = [] {
    RegisterTypeNames();
    RegisterEngineTypes();
    return true;
  }();
  (void)registered;
}

// Records of outside data create only the classes the level editor places, as a load of an
// outside level does.
inline bool AdmitPlacedClass(const char* className) { return PlacedClasses().MayCreate(className); }

// A scene with an object holding a child, a shape body, a material with a texture set, a
// skipped statement and a curve.
inline std::string SceneSeed() {
  PTokenWriter t;
  t.Begin("Transform", "lamp").Field("translation").Vec3(1, 2, 3);
  t.Field("rotation").Rotation(PVec3{0, 1, 0}, 1.5f).Field("children");
  t.Begin("Transform").Field("shape").Begin("Mesh").Field("alphaMesh").Bool(true).End().End();
  t.Begin("Curve").Field("curveFlag").Int(1).Field("coords").Int(1).Vec3(0, 0, 0).End();
  t.Use("other").ListEnd().End();
  t.Begin("Material", "paint").Field("texture").Begin("Set").Field("texture");
  t.Begin("Texture", "t").Field("file").String("a\\b.dds").Field("mirrorU").Bool(true).End();
  t.End().Field("transparency").Float(0.5f).End();
  t.Begin("Unknown").Field("x").Begin("Inner").End().End();
  t.Begin("MissionPoint", "m").Field("bBoxMin").Vec3(0, 0, 0).Field("bBoxMax").Vec3(1, 1, 1);
  t.End();
  return t.GetBytes();
}

// Transform statements nested depth deep through their children lists.
inline std::string DeepSceneSeed(int depth) {
  PTokenWriter t;
  for (int i = 0; i < depth; ++i) {
    t.Begin("Transform", "n").Field("children");
  }
  for (int i = 0; i < depth; ++i) {
    t.ListEnd().End();
  }
  return t.GetBytes();
}

// Animation statements: a controller with a clip, a channel with a track of each key kind
// and clip tracks on a tracks handler.
inline std::string AnimationSeed() {
  PTokenWriter t;
  t.Begin("AniBlock", "control").Field("clips").Int(1).String("walk").Float(0).Float(10);
  t.Float(30).End();
  t.Begin("AniChannel", "x").Field("aniControl").String("control").Field("target");
  t.String("box").Field("targetAttr").String("X");
  const char* kinds[] = {"AniFloat", "AniBool", "AniInt"};
  for (const char* kind : kinds) {
    t.Field("anim").Begin(kind).Field("keys").Int(2).Float(0).Float(5);
    t.Field("values").Int(2).Float(1.9f).Float(-1.9f).End();
  }
  t.Field("anim").Begin("AniVec3").Field("keys").Int(1).Float(0).Field("values").Int(1);
  t.Vec3(1, 2, 3).End();
  t.Field("anim").Begin("AniQuat").Field("keys").Int(1).Float(0).Field("values").Int(1);
  t.Rotation(PVec3{0, 0, 1}, 0).End().End();
  t.Begin("TrackChannels").Field("charRefName").String("hero").Field("trackCount").Int(2);
  t.Field("handler").Begin("Handler").Field("track").Begin("Track").Field("trackClip");
  t.Begin("TrackClip", "p").Field("clipSource").String("walk").Field("duration").Float(10);
  t.End().End().Field("track").Begin("Track").End().End().End();
  return t.GetBytes();
}

// A dictionary of a layer and a group.
inline std::string DictionarySeed() {
  RegisterImportFuzzClasses();
  PLayer* layer = PLayer::Create("roads");
  PGroup* group = PGroup::CreateNamed("hero");
  PDNode* groups[] = {layer, group};
  PStream stream;
  stream.OpenWriteMemory();
  WriteGroupDictionary(stream, groups, 2);
  std::string bytes(reinterpret_cast<const char*>(stream.GetMemory().data),
                    stream.GetMemory().size);
  stream.Close();
  delete layer;
  delete group;
  return bytes;
}
