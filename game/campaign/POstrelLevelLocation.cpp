/*
 * Starts a level's music and gives the road materials on its characters their projection settings.
 * The work follows the location's life: a track is picked before initialisation, the surfaces are
 * applied after it by walking the level's characters and their materials, and the music player is
 * advanced with each frame move. The test location builds on this with its own start camera and
 * with model characters it moves itself.
 */
#include "game/campaign/POstrelLevelLocation.h"

#include <cstring>

#include "core/PString.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/POstrelMissionManager.h"
#include "gamemodule/PModelCharacter.h"
#include "gamemodule/PMusicPlayer.h"
#include "gfx/PMaterial.h"
#include "gfx/camera/PCamera.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PObject.h"
#include "scene/nodes/PShape.h"

PNODE_DESCRIPTION(POstrelLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "OstrelLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(POstrelLevelLocation);

PNODE_DESCRIPTION(PTest) {
  static constexpr PClassDescription kDescription{.typeName = "Test", .scratchGets = true};
};
PNODE_DEFINE(PTest);

namespace {

// The main material is compared first; a shape may have no material array, in which case that
// comparison alone decides.
bool UsesMaterial(PShape& shape, const PMaterial* material) {
  if (shape.GetMainMaterial() == material) {
    return true;
  }
  PArray<PMaterial>* materials = shape.GetMaterialArray();
  return materials != nullptr && materials->IndexOf(material) >= 0;
}

// The decal meshes below node that use material take the priority.
void SetDecalPriority(PDNode* node, const PMaterial* material, int priority) {
  if (node == nullptr) {
    return;
  }
  if (auto* object = dynamic_cast<PObject*>(node)) {
    PShape* shape = object->GetShape();
    if (shape != nullptr && shape->GetIsDecalMesh() != 0 && UsesMaterial(*shape, material)) {
      shape->SetAlphaPriority(priority);
    }
  }
  // The walk goes on below a node that matched, so decal meshes nested under other meshes are
  // reached too.
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    SetDecalPriority(node->GetChild(i), material, priority);
  }
}

void ApplyToCharacters(PLevelCharacters& characters, const char* texture,
                       const POstrelLevelLocation::SSurface& surface) {
  for (int c = 0; c < characters.GetCharacters().GetCount(); ++c) {
    PCharacter* character = characters.GetCharacters().Get(c);
    if (character == nullptr) {
      continue;
    }
    for (PMaterial* material : character->GetMaterials()) {
      // The name must match exactly, so "groundAsphalt" does not catch a suffixed variant;
      // SetSurfaceMaterial makes a second pass for that.
      if (material == nullptr || material->GetUsePhong() == 0 ||
          std::strcmp(material->GetTextureName(), texture) != 0) {
        continue;
      }
      material->SetProjection(1);
      material->SetProjectionScale(surface.projectionScale);
      material->SetProjectionRotation(surface.projectionRotation);
      material->SetZWrite(1);
      // 0 is a real priority, so the test is for negative values: groundAsphalt passes 1 to its
      // decals, while the two pavement entries pass -1 and leave theirs alone.
      if (surface.decalPriority >= 0) {
        SetDecalPriority(character, material, surface.decalPriority);
      }
    }
  }
}

// The length test comes first so that the pointer is not moved before the start of the text. For
// "road_lo" and "_lo" the lengths are 7 and 3, and the comparison starts at index 4.
bool EndsWith(const char* text, const char* suffix) {
  const std::size_t length = std::strlen(text);
  const std::size_t tail = std::strlen(suffix);
  return tail <= length && std::strcmp(text + length - tail, suffix) == 0;
}

}  // namespace

void POstrelLevelLocation::PreInitOnce(PDNode* group) {
  PLevelLocation::PreInitOnce(group);
  if (PMusicPlayer* music = GetMusicPlayer()) {
    const int platform = GetSettings()->GetPlatformTarget();
    const int played = music->PlayRandomTrackForLevel(platform == 2 || platform == 4 ? 1 : 0);
    const POstrelMissionManager* manager = GetMissionManager();
    // A result of 0 means no track was started for this level's name. Level-editor levels then
    // draw from the whole list; for other levels nothing more is started here.
    if (played == 0 && manager != nullptr && manager->IsPlayingCementMission()) {
      music->PlayRandomTrack();
    }
  }
}

void POstrelLevelLocation::FrameMove(float dt) {
  PLevelLocation::FrameMove(dt);
  if (PMusicPlayer* music = GetMusicPlayer()) {
    music->FrameMove(dt);
  }
}

void POstrelLevelLocation::PostInitOnce(PDNode* group) {
  PLevelLocation::PostInitOnce(group);
  if (PLevel* level = GetCurrentLevel()) {
    ApplySurfaces(*level);
  }
}

void POstrelLevelLocation::SetSurfaceMaterial(PLevelCharacters& characters,
                                              const SSurface& surface) {
  ApplyToCharacters(characters, surface.texture, surface);
  const char* suffix = GetSettings()->GetTextureNameSuffix();
  // With the suffix "_lo", the material "groundAsphalt" is handled above and "groundAsphalt_lo"
  // here. A name that already ends in the suffix would otherwise be looked up with it doubled.
  if (suffix != nullptr && suffix[0] != '\0' && !EndsWith(surface.texture, suffix)) {
    PString longer = surface.texture;
    longer += suffix;
    ApplyToCharacters(characters, longer.c_str(), surface);
  }
}

void POstrelLevelLocation::ApplySurfaces(PLevel& level) {
  // The dynamic cast gives null for a missing object as well as for one of another class, so one
  // test covers both.
  auto* characters = dynamic_cast<PLevelCharacters*>(level.GetLevelCharacters());
  if (characters == nullptr) {
    return;
  }
  for (const SSurface& surface : kSurfaces) {
    SetSurfaceMaterial(*characters, surface);
  }
}

void PTest::PostInitOnce(PDNode* group) {
  // Each lookup passes null on to the next, so a missing level, layer, node or camera leaves the
  // current view as it is and the base's initialisation still runs.
  PLevel* level = GetCurrentLevel();
  PGroup* layer = level != nullptr ? level->GetLayerByName(kLayer) : nullptr;
  auto* start =
      layer != nullptr ? dynamic_cast<PObject*>(layer->GetNodeByName(kStartCamera)) : nullptr;
  if (auto* camera = start != nullptr ? dynamic_cast<PCamera*>(start->GetShape()) : nullptr) {
    camera->SetIsCurrent(1);
  }
  POstrelLevelLocation::PostInitOnce(group);
}

void PTest::FrameMove(float dt) {
  POstrelLevelLocation::FrameMove(dt);
  // The count is asked for again on each pass, so the loop follows a change in the registered
  // characters made during a move.
  for (int i = 0; i < GetModelCharacterCount(); ++i) {
    GetModelCharacter(i)->FrameMove(dt);
  }
}
