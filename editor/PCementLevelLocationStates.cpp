// The editor level location's set-up, frame, states and dialogs, and the helpers it draws.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "editor/PCementDefs.h"
#include "editor/PCementGrid.h"
#include "editor/PCementLevel.h"
#include "editor/PCementLevelLocation.h"
#include "editor/PCementMenus.h"
#include "editor/PCementTools.h"
#include "engine/PEngineLog.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PSettings.h"
#include "gamemodule/PCementMenuBases.h"
#include "gfx/PMaterial.h"
#include "gfx/queues/PRenderSettings.h"
#include "gfx/queues/PShaderParam.h"
#include "physics/level/PLevelPhysics.h"
#include "render/device/RenderFrame.h"
#include "render/device/TextureList.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/PLevelCharacters.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLayer.h"
#include "scene/level/PLevel.h"
#include "ui/menu/PMenuHelper.h"

namespace {

// The bloom values the dimmed dialogs are stored over; EDITING's first values to begin with.
float g_bloomStore[5] = {
    PCementLevelLocation::kEditingBloom[0], PCementLevelLocation::kEditingBloom[1],
    PCementLevelLocation::kEditingBloom[2], PCementLevelLocation::kEditingBloom[3],
    PCementLevelLocation::kEditingBloom[4]};

// The order matters: DrawWalkabilityBoundary reads the markers by index, z from entries 0 and 2
// and x from entries 1 and 3. Another order would take a side from the wrong marker.
constexpr const char* kBoundaryNames[4] = {
    "walkabilityBoundaryRefUp", "walkabilityBoundaryRefRight", "walkabilityBoundaryRefDown",
    "walkabilityBoundaryRefLeft"};
// The decoration layers the editor hides when editing starts.
constexpr const char* kHiddenLayers[4] = {"Trees", "GreenIslands", "MissionElements",
                                          "CurvePoints"};

// The states drawn with the dimmed bloom. OnStateChanged asks this for both the old and the new
// state, so a dialog state added here gets the dimming and the restoring without further code.
bool IsDimmedState(int state) {
  return state == PCementLevelLocation::MENU || state == PCementLevelLocation::SAVE_AS ||
         state == PCementLevelLocation::RENAME || state == PCementLevelLocation::PUBLISH;
}

// The slots are base intensity, base saturation, intensity, saturation and threshold. WriteBloom
// and the kEditingBloom and kDimmedBloom tables use the same order, so a change here has to be
// made in all of them.
void ReadBloom(const PBloom& bloom, float values[5]) {
  values[0] = bloom.m_baseIntensity;
  values[1] = bloom.m_baseSaturation;
  values[2] = bloom.m_intensity;
  values[3] = bloom.m_saturation;
  values[4] = bloom.m_threshold;
}

void WriteBloom(PBloom& bloom, const float values[5]) {
  bloom.m_baseIntensity = values[0];
  bloom.m_baseSaturation = values[1];
  bloom.m_intensity = values[2];
  bloom.m_saturation = values[3];
  bloom.m_threshold = values[4];
}

// The level category of that name when it is an editor category.
PCementCharCategory* FindCementCategory(PLevelCharacters* characters, const char* name) {
  if (characters == nullptr) {
    return nullptr;
  }
  for (PCharInfoCategory* category : characters->GetCharDefCategories()) {
    // The type is tested before the name because the list also holds categories of other types,
    // and the cast below holds only for an editor category.
    if (category != nullptr && category->IsOfType(PCementCharCategory::s_typeId) &&
        std::strcmp(category->GetName(), name) == 0) {
      return static_cast<PCementCharCategory*>(category);
    }
  }
  return nullptr;
}

void AddRedLine(PLevel* level, const PVec3& from, const PVec3& to) {
  const float a[3] = {from.x, from.y, from.z};
  const float b[3] = {to.x, to.y, to.z};
  level->AddDebugLine(a, b, 1.0f, 0.0f, 0.0f);
}

}  // namespace

// The store lives at file scope and so outlasts a single location object. Without this reset, a
// later location would begin with bloom values left by an earlier one.
void PCementLevelLocation::ResetBloomStore() {
  std::memcpy(g_bloomStore, kEditingBloom, sizeof g_bloomStore);
}

// ---------------------------------------------------------------------------------------
// Set-up and frame

void PCementLevelLocation::PostInitOnce(PDNode* group) {
  PLevelLocation::PostInitOnce(group);
  PLevel* level = GetCurrentLevel();
  PCementLevel* record = GetCurrentCementLevel();
  if (level != nullptr && record != nullptr) {
    const PString name = record->GetEditLayerName();
    PGroup* layer = level->GetLayerByName(name.c_str());
    // When no layer carries the record's edit layer name, the layer called "newLevel" is taken
    // over and renamed, so later lookups by the record's name find it.
    if (layer == nullptr) {
      layer = level->GetLayerByName("newLevel");
      if (layer != nullptr) {
        layer->SetName(name.c_str());
      }
    }
    // A group of that name that is no PLayer counts as missing. The edit layer then becomes null
    // and the warning below is logged.
    SetEditLayer(layer != nullptr && layer->IsOfType(PLayer::s_typeId) ? static_cast<PLayer*>(layer)
                                                                       : nullptr);
  }
  if (GetEditLayer() == nullptr) {
    PENGINE_WARNING("level editor: the level has no layer to edit; nothing is placed or saved");
  }
  GetSettings()->SetRenderHelpers(1);
  for (int i = 0; i < GetMenuCharacterCount(); ++i) {
    PMenuCharacter* menu = GetMenuCharacter(i);
    if (menu != nullptr && menu->IsOfType(PCementHUD::s_typeId)) {
      // SetHUDsShown and IsHUDMenu work on this list alone, so a HUD that is not gathered here is
      // neither hidden with the others nor recognised as one.
      m_cementHUDs.AddOnce(menu);
    }
  }
  if (level != nullptr && level->GetRenderSettings() != nullptr) {
    level->GetRenderSettings()->showGrindCurves = 1;
  }
  GetSettings()->SetFogDensity(0.0f);
  m_newLevelMenu = GetMenuCharacterByType(PCementMenuNewLevel::s_typeId);
  PLevelCharacters* characters = GetCurrentLevelCharacters();
  PCementCharCategory* pavement = FindCementCategory(characters, "pavement");
  PCementCharCategory* canal = FindCementCategory(characters, "canal");
  PCementCharCategory* platform = FindCementCategory(characters, "platform");
  // The grids are linked only when all three categories exist and the pavement has a grid. With
  // one missing, none of them is linked.
  if (pavement != nullptr && canal != nullptr && platform != nullptr &&
      pavement->GetLevelGrid() != nullptr) {
    pavement->GetLevelGrid()->AddFurtherGrid(canal->GetLevelGrid());
    pavement->GetLevelGrid()->AddFurtherGrid(platform->GetLevelGrid());
  }
  PCementCharCategory* decals = FindCementCategory(characters, "streetDecals");
  if (decals != nullptr && pavement != nullptr) {
    // The exemption is entered on both sides, so it holds whichever of the two categories is being
    // placed. AddUnique keeps the names single if they are already listed.
    decals->GetDontClearGrids().AddUnique("pavement");
    pavement->GetDontClearGrids().AddUnique("streetDecals");
  }
}

void PCementLevelLocation::FrameMove(float dt) {
  PLevelLocation::FrameMove(dt);
  PLevel* level = GetCurrentLevel();
  if (level != nullptr) {
    const PVec3& lo = m_editArea.GetMin();
    const PVec3& hi = m_editArea.GetMax();
    // The edit area's outline lies flat at height 0. The corners go round in order, and the modulo
    // below joins the last one (3) back to the first (0).
    const PVec3 corners[4] = {
        {lo.x, 0.0f, lo.z}, {hi.x, 0.0f, lo.z}, {hi.x, 0.0f, hi.z}, {lo.x, 0.0f, hi.z}};
    for (int i = 0; i < 4; ++i) {
      AddRedLine(level, corners[i], corners[(i + 1) % 4]);
    }
  }
  switch (GetStateIndex()) {
    case START: {
      PSettings* settings = GetSettings();
      // Controls stay as they are while binaries are being created. Otherwise mode 1 is forced,
      // and the flag remembers it for the dialog chosen below and for FinalCleanup.
      if (settings->GetCreateBinaries() == 0 && settings->GetInputControls() != 1) {
        settings->SetInputControls(1);
        m_controlsSwitched = 1;
      }
      // START ends in its first frame here. The dialog comes first only if the controls were
      // really switched, and its "controls_ok" then leads on to EDITING.
      SetStateIndex(m_controlsSwitched != 0 ? CONTROLS_SWITCHED_DIALOG : EDITING);
      break;
    }
    case TAKE_SCREENSHOT: {
      // Without a tools HUD there is nothing to wait for.
      PMenuCharacter* tools = GetMenuCharacterByType(PCementHUDTools::s_typeId);
      const bool hidden = tools == nullptr || tools->GetStateIndex() == PMenuCharacter::DISABLED;
      // Both conditions are needed to keep the tools HUD out of the picture: it must have reached
      // DISABLED, and the state must have lasted longer than the fade time.
      if (hidden && GetStateTime() > kHudFadeTime) {
        TakeScreenshot();
      }
      break;
    }
    case EDITING:
      // A request made while editing is served at the next frame. PUBLISH looks at the same flag
      // itself when it is entered.
      if (m_screenshotRequested != 0) {
        SetStateIndex(TAKE_SCREENSHOT);
      }
      break;
    default:
      break;
  }
  DrawWalkabilityBoundary();
  DrawSelectionAxes();
  if (level != nullptr) {
    level->AddRenderHelper(this);
  }
}

// The three names are the answers handed to ShowHintMenu by the controls, publish error and failed
// save hints. Closing one of these returns to EDITING, and the base class still gets the event,
// whatever its name.
void PCementLevelLocation::EventIn(const char* name, PDNode* sender) {
  if (name != nullptr &&
      (std::strcmp(name, "controls_ok") == 0 || std::strcmp(name, "publisherror_ok") == 0 ||
       std::strcmp(name, "savefailed_ok") == 0)) {
    SetStateIndex(EDITING);
  }
  PLevelLocation::EventIn(name, sender);
}

void PCementLevelLocation::FinalCleanup() {
  PLevelLocation::FinalCleanup();
  // Only a switch made by this location is undone. Controls that were already in mode 1 at the
  // start are left alone.
  if (m_controlsSwitched != 0) {
    GetSettings()->SetInputControls(0);
  }
}

// ---------------------------------------------------------------------------------------
// States

void PCementLevelLocation::SetHUDsShown(bool shown) {
  for (PMenuCharacter* hud : m_cementHUDs) {
    if (hud == nullptr) {
      continue;
    }
    if (shown) {
      hud->Enable();
    } else {
      hud->Disable();
    }
  }
}

// A null menu gives false even if some HUD has no menu itself, since otherwise the two nulls would
// compare as equal.
bool PCementLevelLocation::IsHUDMenu(const PMenu* menu) const {
  for (PMenuCharacter* hud : m_cementHUDs) {
    if (menu != nullptr && hud != nullptr && hud->GetMenu() == menu) {
      return true;
    }
  }
  return false;
}

// Hides or shows just the tools and selection HUDs, for the screenshot. Both get kHudFadeTime as
// their fade time, the same span FrameMove waits before it takes the picture.
void PCementLevelLocation::SetEditingHUDsShown(bool shown) {
  for (int type : {int(PCementHUDTools::s_typeId), int(PCementHUDSelection::s_typeId)}) {
    if (PMenuCharacter* hud = GetMenuCharacterByType(type)) {
      hud->SetFadeTime(kHudFadeTime);
      if (shown) {
        hud->Enable();
      } else {
        hud->Disable();
      }
    }
  }
}

// Works in a fixed order: first what leaving the previous state asks for, then the bloom, then
// what entering the new state asks for. The last part may itself change the state again, so it has
// to stay at the end.
void PCementLevelLocation::OnStateChanged() {
  PLevelLocation::OnStateChanged();
  const int previous = GetPreviousStateIndex();
  const int state = GetStateIndex();
  if (previous == EDITING || previous == MENU) {
    SetHUDsShown(false);
  } else if (previous == START) {
    // This runs when START is left, by way of the dialog or straight to EDITING, and so before the
    // user can edit anything. The work depends on the edit layer, which PostInitOnce has set by
    // then.
    RebuildCategoryGrids();
    CopyDefaultMissionElements();
    CollectWalkabilityBoundary();
    PCementToolManager* manager = PCementToolManager::GetInstance();
    if (PCementTool* layers =
            manager != nullptr ? manager->FindToolByType(PCementToolLayers::s_typeId) : nullptr) {
      // The layers are switched through the layers tool, as a choice of its options, and not
      // directly. Without the tool manager or that tool they stay as they are.
      for (const char* name : kHiddenLayers) {
        layers->SelectOptionByName(name);
      }
    }
  }
  if (PBloom* bloom = PBloom::GetCurrent()) {
    if (IsDimmedState(state)) {
      // The values are stored only when coming from an undimmed state. Going from MENU to SAVE_AS,
      // a second read would put the dimmed values into the store, and the scene would stay dim
      // after the dialog closed.
      if (!IsDimmedState(previous)) {
        ReadBloom(*bloom, g_bloomStore);
      }
      WriteBloom(*bloom, kDimmedBloom);
    } else {
      // The store is written back on every change into an undimmed state, also when the previous
      // one was undimmed, as from START to EDITING.
      WriteBloom(*bloom, g_bloomStore);
    }
  }
  switch (state) {
    case START: {
      PLevel* level = GetCurrentLevel();
      auto* physics =
          level != nullptr ? dynamic_cast<ILevelPhysics*>(level->GetLevelPhysics()) : nullptr;
      if (physics != nullptr) {
        physics->SetPause(0);
      }
      if (PModuleLoadingScreen* loading = GetLoadingScreen()) {
        loading->FadeOut("loading");
      }
      break;
    }
    case EDITING:
      SetHUDsShown(true);
      break;
    case SAVE_AS:
    case RENAME:
      // Save-as gives the level a new file name; a rename keeps it.
      if (PMenuCharacter* menu = m_newLevelMenu.Get()) {
        // The mode is set before the menu is enabled. PCementMenuNewLevel::Accept reads it later
        // and makes a new file name only when it is 0.
        if (menu->IsOfType(PCementMenuNewLevel::s_typeId)) {
          static_cast<PCementMenuNewLevel*>(menu)->SetRenameMode(state == RENAME ? 1 : 0);
        }
        menu->Enable();
      }
      break;
    case TAKE_SCREENSHOT:
      SetEditingHUDsShown(false);
      break;
    case PUBLISH:
      // A pending screenshot comes before publishing. PUBLISH goes to TAKE_SCREENSHOT,
      // TakeScreenshot clears the flag and returns to the previous state, PUBLISH, and this second
      // entry reaches the check below.
      if (m_screenshotRequested != 0) {
        SetStateIndex(TAKE_SCREENSHOT);
      } else if (const int code = CheckPublishable(); code == 0) {
        if (PMenuCharacter* publish = GetMenuCharacterByType(PCementMenuPublish::s_typeId)) {
          publish->Enable();
        }
      } else {
        ShowPublishError(code);
      }
      break;
    case CONTROLS_SWITCHED_DIALOG:
      if (PMenuHelper* helper = GetLevelMenuHelper()) {
        helper->ShowHintMenu("/global/cement/controlsChangedHint/title",
                             "/global/cement/controlsChangedHint/text", this, "controls_ok",
                             nullptr, "/global/menu_hint/ok");
      }
      break;
    default:
      break;
  }
}

// Returns true when the level was saved. On failure the player is told by a hint whose
// "savefailed_ok" comes back to EventIn, and the result is false even if there is no menu helper
// to show it.
bool PCementLevelLocation::SaveLevelOrHint() {
  if (SaveLevel() != 0) {
    return true;
  }
  if (PMenuHelper* helper = GetLevelMenuHelper()) {
    helper->ShowHintMenu("/global/cement/saveFailed/title", "/global/cement/saveFailed/text", this,
                         "savefailed_ok", nullptr, "/global/menu_hint/ok");
  }
  return false;
}

void PCementLevelLocation::ShowPublishError(int code) {
  const char* text = nullptr;
  switch (code) {
    case 1:
      text = "/global/cement/publishError/noBuildings";
      break;
    case 2:
      text = "/global/cement/publishError/noItems";
      break;
    case 3:
      text = "/global/cement/publishError/needsRename";
      break;
    // A code without a message of its own shows no dialog.
    default:
      return;
  }
  if (PMenuHelper* helper = GetLevelMenuHelper()) {
    helper->ShowHintMenu("/global/cement/publishError/title", text, this, "publisherror_ok",
                         nullptr, "/global/menu_hint/ok");
  }
}

// Writes the thumbnail, then goes back to the state the screenshot was asked from. That return and
// the clearing of the request happen also without a path or after a failed write, so the editor
// does not stay in TAKE_SCREENSHOT.
void PCementLevelLocation::TakeScreenshot() {
  PCementLevel* record = GetCurrentCementLevel();
  const PString path = record != nullptr ? record->GetThumbnailPath() : PString();
  if (!path.IsEmpty()) {
    const float aspect = GetSettings()->GetScreenAspectRatio();
    // The height follows the screen's shape: at an aspect of 2 it is half the width. An aspect of
    // zero or less gives a square picture and avoids the division.
    const int height = aspect > 0.0f ? int(float(kThumbnailWidth) / aspect) : kThumbnailWidth;
    // Written under a temporary name first, so a failed write leaves the old thumbnail.
    PString temporary;
    temporary.Format("%s.tmp", path.c_str());
    std::error_code error;
    if (SaveScreenshot(temporary.c_str(), kThumbnailWidth, height) != 0) {
      std::filesystem::rename(temporary.c_str(), path.c_str(), error);
    } else {
      // SaveScreenshot reports failure only as 0, so an error code is filled in. A failed write
      // and a failed rename then share the clean-up below.
      error = std::make_error_code(std::errc::io_error);
    }
    if (error) {
      std::filesystem::remove(temporary.c_str(), error);
      PENGINE_ERROR("level editor: the thumbnail '%s' could not be written", path.c_str());
    } else if (tagITEXINFO* texture = FindTextureByName(path.c_str())) {
      // A texture already loaded under this path still holds the old picture, so it is read again
      // from the new file.
      ReloadTexture(texture);
      ReleaseTexture(texture);
    }
  }
  const int previous = GetPreviousStateIndex();
  if (previous == EDITING) {
    SetEditingHUDsShown(true);
  }
  // The flag must be cleared before the state changes: with it still set, both EDITING's frame and
  // the entry into PUBLISH would go straight back to TAKE_SCREENSHOT.
  m_screenshotRequested = 0;
  SetStateIndex(previous);
}

// ---------------------------------------------------------------------------------------
// Default mission elements and the walkability boundary

void PCementLevelLocation::CopyDefaultMissionElements() {
  PLevel* level = GetCurrentLevel();
  PGroup* defaults =
      level != nullptr ? level->GetLayerByName("editorDefaultMissionElements") : nullptr;
  if (defaults == nullptr) {
    return;
  }
  PLayer* edited = GetEditLayer();
  // The defaults are copied only into a level that has neither a layer nor an object called
  // "ground".
  if (edited != nullptr && level->GetLayerByName("ground") == nullptr &&
      level->GetObjectByName("ground") == nullptr) {
    for (int i = 0; i < defaults->GetNumChildren(); ++i) {
      PDNode* child = defaults->GetChild(i);
      if (child == nullptr || !child->IsOfType(PObject::s_typeId)) {
        continue;
      }
      PString copyName;
      // The copy is looked for under the child's name with a 1 added. A default called "lamp" is
      // passed over if the edit layer already has a "lamp1", so what the level already holds is
      // not doubled.
      copyName.Format("%s1", child->GetName());
      if (edited->GetObjectByName(copyName.c_str()) == nullptr) {
        CloneIntoEditLayer(child);
      }
    }
  }
  // The layer of defaults is hidden whether or not anything was copied, so the originals do not
  // show beside their copies.
  if (defaults->IsOfType(PLayer::s_typeId)) {
    static_cast<PLayer*>(defaults)->SetVisible(0);
  }
}

void PCementLevelLocation::CollectWalkabilityBoundary() {
  // The list is emptied first, and the loop stops at the first missing marker. Fewer than four
  // entries make DrawWalkabilityBoundary draw nothing, so a boundary is shown whole or not at all.
  m_walkabilityBoundary.Clear();
  for (const char* name : kBoundaryNames) {
    POCharRef* marker = FindEditedNode(name);
    if (marker == nullptr) {
      break;
    }
    m_walkabilityBoundary.AddOnce(marker);
  }
}

void PCementLevelLocation::DrawWalkabilityBoundary() {
  PLevel* level = GetCurrentLevel();
  if (level == nullptr || m_walkabilityBoundary.GetCount() != 4) {
    return;
  }
  POCharRef* markers[4];
  for (int i = 0; i < 4; ++i) {
    markers[i] = m_walkabilityBoundary.Get(i);
    if (markers[i] == nullptr) {
      return;
    }
  }
  // Each marker gives one coordinate only. With up at z 10, right at x 20, down at z -10 and left
  // at x -20, the corners (x, z) are (-20, 10), (20, 10), (20, -10) and (-20, -10), wherever the
  // markers stand along their sides.
  const float up = markers[0]->GetWorldPositionValue().z;
  const float right = markers[1]->GetWorldPositionValue().x;
  const float down = markers[2]->GetWorldPositionValue().z;
  const float left = markers[3]->GetWorldPositionValue().x;
  const PVec3 corners[4] = {{left, 0, up}, {right, 0, up}, {right, 0, down}, {left, 0, down}};
  for (int i = 0; i < 4; ++i) {
    AddRedLine(level, corners[i], corners[(i + 1) % 4]);
  }
}

void PCementLevelLocation::DrawSelectionAxes() {
  PLevel* level = GetCurrentLevel();
  if (level == nullptr) {
    return;
  }
  for (PDNode* node : m_selection) {
    if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
      continue;
    }
    const PVec3 p = static_cast<PObject*>(node)->GetWorldPositionValue();
    // Three lines of length 1 run from the object's position along the world axes, so they do not
    // turn with the object.
    AddRedLine(level, p, PVec3{p.x + 1, p.y, p.z});
    AddRedLine(level, p, PVec3{p.x, p.y + 1, p.z});
    AddRedLine(level, p, PVec3{p.x, p.y, p.z + 1});
  }
}

void PCementLevelLocation::DrawNodeBox(PDNode* node) {
  if (node == nullptr || !node->IsOfType(PObject::s_typeId)) {
    return;
  }
  PMatrix identity;
  MatrixIdentity(identity);
  // A character reference is drawn with its character's box, and any other object, or a reference
  // without a character, with its own world box. The identity matrix adds no further transform to
  // either.
  PCharacter* character =
      node->IsOfType(POCharRef::s_typeId) ? static_cast<POCharRef*>(node)->GetCharacter() : nullptr;
  if (character != nullptr) {
    PBoundingBox box;
    character->GetBoundingBox(box);
    box.DebugDraw(identity, 255, 0, 0);
  } else if (PBoundingBox* box = static_cast<PObject*>(node)->GetWorldBoundingBox()) {
    box->DebugDraw(identity, 255, 0, 0);
  }
}

void PCementLevelLocation::DrawDebug() {
  SetDepthTestCached(1);
  SetDepthWriteCached(1);
  for (PDNode* node : m_selection) {
    DrawNodeBox(node);
  }
}
