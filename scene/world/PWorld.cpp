/*
 * Keeps an RpWorld behind a scene node and attaches lights, clumps and cameras to it. Init gives
 * the node an empty RpWorld and an ambient light; Load swaps in one read from a file, or an empty
 * one when reading fails. Both go through ReplaceRpWorld, which moves the listed objects from the
 * old RpWorld to the new one. FinalCleanup takes the lights and cameras out and releases the
 * RpWorld, and the destructor frees the ambient light.
 */
#include "scene/world/PWorld.h"

#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PLight.h"
#include "render/rw/RpLight.h"
#include "render/rw/RpWorld.h"
#include "render/rw/RwStream.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PBoundingBox.h"

PNODE_DESCRIPTION(PWorld) {
  using W = PWorld;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&W::GetRenderMode, &W::SetRenderMode>("RenderMode"),
      PNodeNameRow(),
      Script::Action<&W::SetRenderMode>("SetRenderMode"),
      Script::Method<&W::GetRenderMode>("GetRenderMode"),
      Script::Method<&W::GetWorldSectorCount>("GetWorldSectorCount"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "World",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PWorld);

RpWorld* CreateEmptyRpWorld() {
  const float e = PWorld::kEmptyWorldExtent;
  const RwBBox box{PVec3{e, e, e}, PVec3{-e, -e, -e}};
  return RpWorld::Create(&box);
}

// The collision flag has to be set before a later Load, because GetLoadPath reads it to choose the
// file suffix. No file is read here: the world returned holds the empty RpWorld from Init.
PWorld* PWorld::CreateForLevel(const char* name, bool collision) {
  PWorld* world = Create(name);
  if (collision) {
    world->SetCollision(1);
    world->SetRenderMode(2);
  }
  world->Init();
  return world;
}

PWorld::PWorld() = default;

PWorld::~PWorld() {
  if (m_rpWorld != nullptr) {
    RpWorld::Release(m_rpWorld);
    m_rpWorld = nullptr;
  }
  delete m_ambient;
}

PString PWorld::GetLoadPath(const char* folder, const char* name, bool* binary) const {
  const PSettings* settings = GetSettings();
  // Only a render world can be binary, and PSP export overrides both binary settings. With
  // LoadAnyBinaries at 1 and no export, the name "town" gives "town.bwi"; a collision world of
  // that name gives "town.bsx".
  bool useBinary = m_collision == 0 &&
                   (settings->GetLoadAnyBinaries() != 0 || settings->GetCreateBinaries() != 0);
  if (settings->GetEnablePSPExport() != 0) {
    useBinary = false;
  }
  if (binary != nullptr) {
    *binary = useBinary;
  }
  PString file(name != nullptr ? name : "");
  file += useBinary ? ".bwi" : ".bsx";
  const PLevel* level = GetCurrentLevel();
  // With no current level the name is resolved under the same rule as for a level whose IsTrusted
  // returns true.
  const bool trusted = level == nullptr || level->IsTrusted();
  PString path;
  if (!ResolveContentPath(GetDataRootPath(), folder != nullptr ? folder : "", file.c_str(), trusted,
                          path)) {
    PENGINE_ERROR("world '%s': file name '%s' %s; refused", GetName(), file.c_str(),
                  ContentPathRefusal(trusted));
  }
  return path;
}

// The RpWorld is replaced on success and on failure alike, so a pointer taken from GetRpWorld
// before the call must not be used after it. m_fileName changes only on success, m_worldBinary as
// soon as the file opens.
bool PWorld::Load(const char* folder, const char* name) {
  bool binary = false;
  const PString path = GetLoadPath(folder, name, &binary);
  RpWorld* read = nullptr;
  if (RwStream* stream = RwStream::Open(RwStream::kKindFile, RwStream::kModeRead, path.c_str())) {
    m_worldBinary = binary ? 1 : 0;
    // A file that does not open or has no valid header leads to the empty world without a message;
    // only a failed read is logged.
    if (RwStream::ValidateHeader(stream) != 0) {
      read = RpWorld::StreamReadNew(stream);
      if (read == nullptr) {
        PENGINE_ERROR("world '%s': '%s' could not be read; the world is empty", GetName(),
                      path.c_str());
      }
    }
    RwStream::Close(stream);
  }
  if (read != nullptr) {
    ReplaceRpWorld(read);
    m_loaded = 1;
    m_fileName = name != nullptr ? name : "";
    return true;
  }
  ReplaceRpWorld(CreateEmptyRpWorld());
  m_loaded = 0;
  return false;
}

void PWorld::ReplaceRpWorld(RpWorld* world) {
  RpWorld* old = m_rpWorld;
  m_rpWorld = world;
  if (old == nullptr) {
    return;
  }
  // The world ambient light is in this list too, through Init, so it moves along with the others.
  for (PLight* light : m_lights) {
    if (RpLight* rw = light->GetRwLight()) {
      RpWorld::RemoveLight(old, rw);
      if (m_rpWorld != nullptr) {
        RpWorld::AddLight(m_rpWorld, rw);
      }
    }
  }
  for (RpClump* clump : m_clumps) {
    RpWorld::RemoveClump(old, clump);
    if (m_rpWorld != nullptr) {
      RpWorld::AddClump(m_rpWorld, clump);
    }
  }
  for (PCamera* camera : m_cameras) {
    if (RwCamera* rw = camera->GetRwCamera()) {
      RpWorld::RemoveCamera(old, rw);
      if (m_rpWorld != nullptr) {
        RpWorld::AddCamera(m_rpWorld, rw);
      }
    }
  }
  // Released last, because the lights, clumps and cameras have to leave the old RpWorld while it
  // still exists.
  RpWorld::Release(old);
}

void PWorld::Init() {
  if (m_rpWorld == nullptr) {
    ReplaceRpWorld(CreateEmptyRpWorld());
  }
  // Guarded so that a second Init adds no second ambient light. AddLight attaches a Rw light only
  // if GetRwLight returns one by then, so InitForObject comes first. Switching the light off at
  // the end matches the state EnableLights leaves it in.
  if (m_ambient == nullptr) {
    m_ambient = CreatePAmbientLight("worldAmbientLight");
    m_ambient->InitForObject(nullptr);
    m_ambient->SetIntensity(1.0f);
    AddLight(m_ambient);
    m_ambient->DisableRwLight();
  }
  SetNodeState(kInitialized);
}

void PWorld::FinalCleanup() {
  SetNodeState(kCleanedUp);
  // Going backwards, a removal cannot change the index of a light still to be visited. The ambient
  // light is listed here as well and so leaves the RpWorld before its own FinalCleanup below.
  for (int i = m_lights.GetCount() - 1; i >= 0; --i) {
    if (m_rpWorld != nullptr && m_lights[i]->GetRwLight() != nullptr) {
      RpWorld::RemoveLight(m_rpWorld, m_lights[i]->GetRwLight());
    }
    m_lights.RemoveAt(i);
  }
  if (m_ambient != nullptr) {
    m_ambient->FinalCleanup();
  }
  if (m_rpWorld != nullptr) {
    for (PCamera* camera : m_cameras) {
      if (camera->GetRwCamera() != nullptr) {
        RpWorld::RemoveCamera(m_rpWorld, camera->GetRwCamera());
      }
      camera->ClearWorld();
    }
    m_cameras.Clear();
    RpWorld::Release(m_rpWorld);
    // The null tells the destructor that the reference has already been given back.
    m_rpWorld = nullptr;
  }
}

int PWorld::GetWorldSectorCount() const {
  return m_rpWorld != nullptr ? RpWorld::GetNumWorldSectors(m_rpWorld) : 0;
}

void PWorld::GetBoundingBox(PBoundingBox& box) const {
  if (m_rpWorld == nullptr) {
    box.Set(PVec3{0.0f, 0.0f, 0.0f}, PVec3{0.0f, 0.0f, 0.0f});
    return;
  }
  const RwBBox& rw = RpWorld::GetBoundingBox(m_rpWorld);
  box.Set(rw.lower, rw.upper);
}

void PWorld::AddLight(PLight* light) {
  // Listed once: a light added twice would stay listed after its removal.
  if (light == nullptr || m_lights.IndexOf(light) >= 0) {
    return;
  }
  if (m_rpWorld != nullptr && light->GetRwLight() != nullptr) {
    RpWorld::AddLight(m_rpWorld, light->GetRwLight());
  }
  m_lights.Add(light);
}

void PWorld::RemoveLight(PLight* light) {
  if (light == nullptr || m_lights.IndexOf(light) < 0) {
    return;
  }
  if (m_rpWorld != nullptr && light->GetRwLight() != nullptr) {
    RpWorld::RemoveLight(m_rpWorld, light->GetRwLight());
  }
  m_lights.Remove(light);
}

void PWorld::AddClump(RpClump* clump) {
  if (clump == nullptr) {
    return;
  }
  if (m_rpWorld != nullptr) {
    RpWorld::AddClump(m_rpWorld, clump);
  }
  m_clumps.Add(clump);
}

void PWorld::RemoveClump(RpClump* clump) {
  if (clump == nullptr || m_clumps.IndexOf(clump) < 0) {
    return;
  }
  if (m_rpWorld != nullptr) {
    RpWorld::RemoveClump(m_rpWorld, clump);
  }
  m_clumps.Remove(clump);
}

void PWorld::AddCamera(PCamera* camera) {
  if (camera == nullptr) {
    return;
  }
  if (m_rpWorld != nullptr && camera->GetRwCamera() != nullptr) {
    RpWorld::AddCamera(m_rpWorld, camera->GetRwCamera());
  }
  m_cameras.Add(camera);
  // PSceneCamera finds its world through this link, so it is set even when the camera has no Rw
  // camera.
  camera->SetWorld(this);
}

void PWorld::RemoveCamera(PCamera* camera) {
  // Only a listed camera is touched, so one that was added to another world keeps its link to that
  // world.
  if (camera == nullptr || m_cameras.IndexOf(camera) < 0) {
    return;
  }
  if (m_rpWorld != nullptr && camera->GetRwCamera() != nullptr) {
    RpWorld::RemoveCamera(m_rpWorld, camera->GetRwCamera());
  }
  m_cameras.Remove(camera);
  camera->ClearWorld();
}

void PWorld::EnableLights() { SwitchLights(true); }

void PWorld::DisableLights() { SwitchLights(false); }

void PWorld::SwitchLights(bool on) {
  for (PLight* light : m_lights) {
    if (on) {
      light->EnableRwLight();
    } else {
      light->DisableRwLight();
    }
  }
  // The ambient light is itself in m_lights, so the loop has just switched it with the rest and
  // this block turns it the other way. The order matters: run before the loop, it would be undone
  // and the ambient light would end up like all the others.
  if (m_ambient != nullptr) {
    if (on) {
      m_ambient->DisableRwLight();
    } else {
      m_ambient->EnableRwLight();
    }
  }
  if (m_rpWorld != nullptr) {
    RpWorld::EnableLights(m_rpWorld, on ? 1 : 0);
  }
}
