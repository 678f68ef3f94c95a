/*
 * Runs the menus of a level: it keeps the list of menus and the current one, feeds them input,
 * switches between them and draws the menu layer with warnings, legend and help line. Setup comes
 * first, as it names and prepares the embedded panels. FrameMove then turns controller state into
 * a PMenuInput for the current menu, and menu switches pass through ChangeMenuTo. The hint dialog
 * is entered like a menu, while warnings are just flags that RenderMenus reads and a menu change
 * clears. A null current menu means that the menus are finished.
 */
#include "ui/menu/PMenuHelper.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "audio/PSoundFX.h"
#include "core/PSystem.h"
#include "gfx/PMaterial.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/PXMLNodeHandle.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/queues/PRenderQueues.h"
#include "gfx/text/P3DText.h"
#include "scene/level/PGameContentScope.h"
#include "render/device/RenderGL.h"
#include "render/rw/RwCamera.h"
#include "scene/nodes/PObject.h"
#include "ui/PTextMaster.h"
#include "ui/menu/IMenuLayerRender.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "engine/game/PGameStateBase.h"
#include "engine/input/PMenuControllerMapping.h"
#include "scene/level/PLevel.h"
#include "scene/level/PMainGroup.h"
#include "audio/PAudioMaster.h"
#include "scene/level/PScreenGroup.h"
#include "ui/menu/PMenu.h"
#include "ui/menu/PMenuCursor.h"

// Ties the helper to scripts and to the "Menus" node list. The small static functions adapt
// members that need a null check or a changed signature before they can stand in the table.
PNODE_DESCRIPTION(PMenuHelper) {
  using T = PMenuHelper;
  static void AppendMenu(T & helper, PMenu * menu) { helper.AppendMenuEntry(menu); }
  static void SetRate(T&, float seconds) { T::SetKeyPressingRate(seconds); }
  static void RestoreRate(T&) { T::RestoreDefaultKeyPressingRate(); }
  static const char* MenuName(T & helper) {
    return helper.GetCurrentMenu() != nullptr ? helper.GetCurrentMenu()->GetName() : nullptr;
  }
  // Two empty cases are kept apart: no current menu gives "", while a current menu without a name
  // gives null. MenuName above gives null without a menu.
  static const char* CurrentMenuName(T & helper) {
    PMenu* menu = helper.GetCurrentMenu();
    if (menu == nullptr) {
      return "";
    }
    return menu->GetName() != nullptr && menu->GetName()[0] != '\0' ? menu->GetName() : nullptr;
  }
  static int HighlightedIndex(T & helper) {
    return helper.GetCurrentMenu() != nullptr ? helper.GetCurrentMenu()->GetHighlightedItemIndex()
                                              : -1;
  }
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&T::m_menus, &AppendMenu>("Menus"),
      Script::Action<&SetRate>("SetKeyPressingRate"),
      Script::Action<&RestoreRate>("RestoreDefaultKeyPressingRate"),
      Script::Method<&T::GetMenuByName>("GetMenuByName"),
      Script::Method<&T::GetMenus>("GetMenus"),
      Script::Method<&T::IsFinished>("IsFinished"),
      Script::Action<&T::SetFinished>("SetFinished"),
      Script::Action<&T::AddMenu>("AddMenu"),
      Script::Action<&T::ChangeMenu>("ChangeMenu"),
      Script::Method<&MenuName>("GetMenuName"),
      Script::Method<&HighlightedIndex>("GetHighlightedItemIndex"),
      Script::Action<&T::ShowHintMenuAndExit>("ShowHintMenuAndExit"),
      Script::Action<&T::ShowDialogMenuAndExit>("ShowDialogMenuAndExit"),
      Script::Action<&T::ShowHelp>("ShowHelp"),
      Script::Action<&T::HideHelp>("HideHelp"),
      Script::Action<&T::PlaySFXCursor>("PlaySFXCursor"),
      Script::Action<&T::PlaySFXSelect>("PlaySFXSelect"),
      Script::Action<&T::PlaySFXCancel>("PlaySFXCancel"),
      Script::Action<&T::PlaySFXSlider>("PlaySFXSlider"),
      Script::Action<&T::PlaySFXNewScreen>("PlaySFXNewScreen"),
      Script::Method<&T::GetCurrentMenu>("GetCurrentMenu"),
      Script::Method<&CurrentMenuName>("GetCurrentMenuName"),
      Script::Method<&T::GetTime>("GetTime"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "MenuHelper", .rows = kRows, .block = PBlockForm::kNone};
};
PNODE_DEFINE(PMenuHelper);

PMenuHelper* GetLevelMenuHelper() {
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  PNode* node = level != nullptr ? level->GetLevelMenuHelper() : nullptr;
  // A helper node of another type counts as none, which makes the static_cast valid.
  return node != nullptr && node->IsOfType(PMenuHelper::s_typeId) ? static_cast<PMenuHelper*>(node)
                                                                  : nullptr;
}

PLevelScreens* GetCurrentLevelScreens() {
  PMainGroup* main = GetGlobalMainGroup();
  PLevel* level = main != nullptr ? main->GetLevel() : nullptr;
  return level != nullptr ? level->GetLevelScreens() : nullptr;
}

// The last accepted key is a time on a helper's own clock, which starts at 0 with each level's
// helper: a key of the previous level's helper would otherwise block the keys until the new
// clock caught up with the old one.
PMenuHelper::PMenuHelper() { s_lastKey = -1.0e9f; }

PMenuHelper::~PMenuHelper() {
  // Deletes just the menus made by CreateMenu. Menus handed in through AddMenuNoListen belong to
  // someone else.
  for (PMenu* menu : m_ownMenus) {
    delete menu;
  }
}

void PMenuHelper::ResetKeyRepeat() {
  s_keyRepeat = kDefaultKeyRepeat;
  // A time far before the start of the clock lets the next key through at once: at time 0 the
  // distance to the last key is 1.0e9 seconds.
  s_lastKey = -1.0e9f;
}

void PMenuHelper::Setup(const char* scriptClassName, const void* texts) {
  if (scriptClassName != nullptr) {
    SetScriptClassName(scriptClassName);
  }
  // Pointer mode is on whenever the settings do not ask for a gamepad. BuildInput and ChangeMenuTo
  // depend on it.
  m_pointerMode = GetSettings()->GetUseGamePad() != 0 ? 0 : 1;
  m_currentMenu = nullptr;
  // The names are more than labels: HeadText builds the default title key from them. Both warning
  // panels share one name and so one title.
  m_warning.SetName("menu_warning");
  m_reportWarning.SetName("menu_warning");
  m_hint.SetName("menu_hint");
  // Both warning panels set themselves up on the level character "menuWarning", so their handles
  // lead to the same texts and icon.
  for (PMenu* panel : {static_cast<PMenu*>(&m_warning), static_cast<PMenu*>(&m_reportWarning),
                       static_cast<PMenu*>(&m_hint)}) {
    panel->SetMenuHelper(this);
    panel->Setup();
  }
  m_hint.RegisterEventListener(this);
  // A non-null texts pointer has one effect here: the interface sounds are not created.
  if (texts == nullptr) {
    CreateInterfaceSounds();
  }
  CreateLineTexts();
  ClearLegendSource();
  PBehaviour::InitOnce(nullptr);
  // The menus' second initialisation step waits until the helper's own InitOnce is done.
  for (PMenu* menu : m_menus) {
    menu->PostInitOnce(nullptr);
  }
}

void PMenuHelper::Init() {
  Setup(nullptr, nullptr);
  // The flag keeps the helper registered once even if Init runs again; FinalCleanup clears it
  // together with the registration.
  if (m_listensToSettings == 0) {
    GetSettings()->RegisterEventIdListener(PSettings::kInputControlsChanged, this);
    m_listensToSettings = 1;
  }
}

void PMenuHelper::CreateInterfaceSounds() {
  PAudioMaster* audio = GetAudioMaster();
  if (audio == nullptr) {
    return;
  }
  auto make = [audio](PSoundFX*& sound, const char* name) {
    // A sound that already exists is kept, so a repeated Setup does not create it twice.
    if (sound == nullptr) {
      sound = audio->Create2DSoundFX(name);
      if (sound != nullptr) {
        sound->SetFollowGlobalPitch(0);
      }
    }
  };
  // With touch controls the cursor and slider sounds are not created here. PlayInterfaceSound
  // accepts the null pointers.
  if (GetControllerMaster()->GetInputControls() != PControllerMaster::kTouch) {
    make(m_sfxCursor, "uiHighlightButton");
    make(m_sfxSlider, "uiMoveSlider");
  }
  make(m_sfxSelect, "uiClickButton");
  make(m_sfxCancel, "uiNewScreen");
  make(m_sfxNewScreen, "uiNewScreen");
}

void PMenuHelper::CreateLineTexts() {
  // The helper's own nodes, made by the game also while an outside level loads.
  PGameContentScope own;
  auto make = [](const char* textName, const char* objectName, float scale, PObject*& object) {
    P3DText* text = CreateP3DText(textName);
    object = PObject::CreateNamed(objectName);
    // Text and object exist as a pair or not at all. If one cannot be made, the other is deleted
    // and both pointers end up null, so a non-null text implies a non-null object.
    if (text == nullptr || object == nullptr) {
      delete text;
      delete object;
      object = nullptr;
      return static_cast<P3DText*>(nullptr);
    }
    text->SetFontHeight(32);
    text->SetFontName("eurostyle");
    text->SetAlignRight(0);
    object->InitOnce(nullptr);
    object->SetVisible(1);
    object->SetScale(PVec3{scale, scale, scale});
    object->SetShape(text);
    return text;
  };
  if (m_legendText == nullptr) {
    m_legendText = make("menuLegendText", "menuLegendTextTrans", 0.16f, m_legendObject);
    if (m_legendText != nullptr) {
      m_legendText->SetAlignCenter(0);
      m_legendText->SetText("Legend");
      // White: a new text's material is black, which the cleared image would swallow.
      if (PMaterial* material = m_legendText->GetMaterial()) {
        material->SetDiffuseRGBA(0xffffffffu);
      }
    }
  }
  if (m_helpLine == nullptr) {
    m_helpLine = make("menuHelpText", "menuHelpTextTrans", 0.15f, m_helpObject);
    if (m_helpLine != nullptr) {
      m_helpLine->SetAlignCenter(1);
      m_helpLine->SetMaxWidth(2.5f);
      m_helpLine->SetText("");
      // The object needs no check of its own, because make returns a text only together with its
      // object.
      m_helpObject->SetPosition(PVec3{0.0f, m_legendLineHeight + kHelpAboveLegend, 0.0f});
      if (PMaterial* material = m_helpLine->GetMaterial()) {
        material->SetDiffuseRGBA(0xc8c864ffu);
      }
    }
  }
  // Setup can run more than once, and without the clear the words would be added again.
  m_ownLegend.Clear();
  PXMLNodeHandle legends;
  const bool found = GetRessourceMaster()->GlobalTexts().FindPath("legends", legends);
  for (const char* word : {"select", "back"}) {
    const char* text = found ? legends.GetText(word) : nullptr;
    // A missing or empty text falls back to the word itself, so the legend then reads "select" and
    // "back".
    m_ownLegend.Add(text != nullptr && text[0] != '\0' ? text : word);
  }
}

void PMenuHelper::DeleteLineTexts() {
  // Only the objects are cleaned up and deleted. The text and camera pointers set to null below
  // refer to the shapes of these objects and must not be used afterwards.
  for (PObject** object : {&m_legendObject, &m_helpObject, &m_cameraObject}) {
    if (*object != nullptr) {
      (*object)->FinalCleanup();
      delete *object;
      *object = nullptr;
    }
  }
  m_legendText = nullptr;
  m_helpLine = nullptr;
  m_camera = nullptr;
}

// Builds the camera on first use, for callers of RenderMenus that pass none. After a failure both
// pointers are null again, so the next call makes a new attempt.
PCamera* PMenuHelper::OwnCamera() {
  if (m_camera != nullptr) {
    return m_camera;
  }
  PCamera* camera = CreatePCamera("menuHelperCamera");
  m_cameraObject = PObject::CreateNamed("menuHelperCameraTrans");
  if (camera == nullptr || m_cameraObject == nullptr) {
    delete camera;
    delete m_cameraObject;
    m_cameraObject = nullptr;
    return nullptr;
  }
  m_cameraObject->InitOnce(nullptr);
  m_cameraObject->SetShape(camera);
  camera->SetPosition(PVec3{0.0f, 0.0f, 2.0f});
  // Position z is 2 and the target lies at z -10, so the camera looks along negative z. The text
  // objects at z 0 are 2 units in front of it.
  camera->SetTargetPosition(PVec3{0.0f, 0.0f, -10.0f});
  camera->SetUseTargetPosition(1);
  camera->LookAtTarget();
  camera->OrthoNormalizeFrames();
  if (RwCamera* rw = camera->GetRwCamera()) {
    // An aspect ratio of 1.6 gives a window of 0.8 by 0.5. RenderMenus sets it again on each call,
    // so a changed screen ratio takes effect without a new camera.
    const float window[2] = {GetSettings()->GetScreenAspectRatio() * 0.5f, 0.5f};
    RwCamera::SetViewWindow(rw, window);
    camera->ReadViewWindow();
    RwCamera::SetRaster(rw, GetCameraMaster()->GetFrameBufferRaster());
    RwCamera::SetZRaster(rw, GetCameraMaster()->GetZBufferRaster());
  }
  m_camera = camera;
  return camera;
}

// Computes the left edge of each entry so that the row is centred on x = 0. Widths are estimated
// as character count times a fixed width, not measured. With character width w and spacing s,
// "select" and "back" sum to 10w + 2s; the row starts at -(10w + s) / 2 and the second entry
// follows 6w + s further right.
void PMenuHelper::LayoutLegend(const PStringArray& entries, float* xs, int count) {
  const int n = entries.GetCount() < count ? entries.GetCount() : count;
  float width = 0.0f;
  for (int i = 0; i < n; ++i) {
    width += kLegendCharWidth * float(entries[i].GetLength()) + kLegendSpacing;
  }
  // The loop added a spacing after the last entry too. It is taken off here, or the row would sit
  // too far left.
  float x = -(width - kLegendSpacing) * 0.5f;
  for (int i = 0; i < n; ++i) {
    xs[i] = x;
    x += kLegendCharWidth * float(entries[i].GetLength()) + kLegendSpacing;
  }
}

void PMenuHelper::DrawLines(PCamera* camera) {
  // A source set by a menu replaces the helper's own words entirely; the two are not merged.
  const PStringArray& entries = m_legendSource != nullptr ? *m_legendSource : m_ownLegend;
  if ((m_legendShown == 0 || entries.GetCount() == 0) && m_helpShown == 0) {
    return;
  }
  RwCamera* rw = camera->GetRwCamera();
  // Leaving here is fine without EndRender because the render was not begun. Past this point the
  // text pass and the render must both be ended.
  if (rw == nullptr || RwCamera::BeginRender(rw) == nullptr) {
    return;
  }
  PTextMaster::BeginTextPass();
  // No test of m_helpShown is needed, as HideHelp empties the text.
  if (m_helpLine != nullptr) {
    m_helpLine->Render(camera);
  }
  if (m_legendShown != 0 && m_legendText != nullptr && entries.GetCount() > 0) {
    std::vector<float> xs(std::size_t(entries.GetCount()));
    LayoutLegend(entries, xs.data(), entries.GetCount());
    // One text object serves all entries: it is moved, given the next text and drawn before the
    // following entry overwrites it.
    for (int i = 0; i < entries.GetCount(); ++i) {
      m_legendObject->SetPosition(PVec3{xs[std::size_t(i)], m_legendLineHeight, 0.0f});
      m_legendText->SetText(entries[i].c_str());
      m_legendText->Render(camera);
    }
  }
  PTextMaster::EndTextPass();
  RwCamera::EndRender(rw);
}

void PMenuHelper::RenderMenus(PCamera* camera, int clearImage) {
  if (camera == nullptr) {
    camera = OwnCamera();
  }
  RwCamera* rw = camera != nullptr ? camera->GetRwCamera() : nullptr;
  // Nothing can be drawn before the render device has its entry points.
  if (rw == nullptr || g_GL.glViewport == nullptr) {
    return;
  }
  PCameraMaster* master = GetCameraMaster();
  // Kept so that the last line can put it back. The returns above happen before the camera is
  // changed and need no restore.
  PCamera* previous = master->GetCurrentCamera();
  master->SetCurrentCamera(camera, 1);
  const float window[2] = {GetSettings()->GetScreenAspectRatio() * 0.5f, 0.5f};
  RwCamera::SetViewWindow(rw, window);
  camera->ReadViewWindow();
  const std::uint8_t black[4] = {0, 0, 0, 255};
  // Depth is cleared in both cases, the image only on request. This also happens while the helper
  // is not yet initialised, when nothing else is drawn.
  RwCamera::Clear(rw, black, clearImage != 0 ? RwCamera::kClearBoth : RwCamera::kClearDepth);
  if (IsInitialized()) {
    camera->LookAtTarget();
    camera->OrthoNormalizeFrames();
    IMenuLayerRender& layer = MenuLayerRender();
    layer.AddCameraToLevelWorld(camera);
    // A reported warning takes precedence over an ordinary one; the two are not drawn together.
    PMenuWarning* shown = m_warningShown[1] != 0   ? &m_reportWarning
                          : m_warningShown[0] != 0 ? &m_warning
                                                   : nullptr;
    if (RwCamera::BeginRender(rw) != nullptr) {
      // With depth test and writing off, the drawing order alone decides what lies on top: warning
      // background, level queues, then warning texts. Both states are turned on again before the
      // render ends.
      SetDepthTestCached(0);
      SetDepthWriteCached(0);
      SetDefaultQueueBlend();
      if (shown != nullptr) {
        shown->RenderBackground(camera);
      }
      layer.RenderLevelQueues(camera);
      if (shown != nullptr) {
        shown->DrawTexts(camera);
      }
      SetDepthTestCached(1);
      SetDepthWriteCached(1);
      RwCamera::EndRender(rw);
    }
    // Legend and help line give way to a warning. DrawLines begins a render of its own, so it has
    // to come after the EndRender above.
    if (shown == nullptr) {
      DrawLines(camera);
    }
    // Stands outside the BeginRender branch so that the camera leaves the level world even when
    // rendering could not begin.
    layer.RemoveCameraFromLevelWorld(camera);
  }
  master->SetCurrentCamera(previous, 1);
}

// Does not return until the time is up, so it draws and presents the frames itself. With a start
// at 10 and 2 seconds, it ends at the first reading of 12 or later. A clock in s_warningClock
// replaces the system time, and it must advance or the loop does not end.
void PMenuHelper::BlockForWarning(float seconds) {
  float (*clock)() = s_warningClock != nullptr ? s_warningClock : &GetTimeSeconds;
  const float start = clock();
  while (clock() - start < seconds) {
    RenderMenus(nullptr, 1);
    if (g_GL.glViewport != nullptr) {
      GetCameraMaster()->ShowRaster();
    }
  }
}

void PMenuHelper::FinalCleanup() {
  PBehaviour::FinalCleanup();
  m_ownLegend.Clear();
  for (PMenu* menu : m_menus) {
    menu->DeregisterEventListener(this);
    menu->FinalCleanup();
  }
  m_hint.DeregisterEventListener(this);
  for (PMenu* panel : {static_cast<PMenu*>(&m_warning), static_cast<PMenu*>(&m_reportWarning),
                       static_cast<PMenu*>(&m_hint)}) {
    panel->FinalCleanup();
  }
  // The menus are already cleaned up here, so neither pointer may be followed any more.
  m_currentMenu = nullptr;
  m_previousMenu = nullptr;
  if (GetSettings()->GetAutoTest() != 0) {
    if (PAudioMaster* audio = GetAudioMaster()) {
      for (PSoundFX** sound :
           {&m_sfxCursor, &m_sfxSelect, &m_sfxCancel, &m_sfxNewScreen, &m_sfxSlider}) {
        if (*sound != nullptr) {
          audio->DeleteSoundFX(*sound);
          *sound = nullptr;
        }
      }
    }
  }
  DeleteLineTexts();
  if (m_listensToSettings != 0) {
    GetSettings()->DeregisterEventIdListener(PSettings::kInputControlsChanged, this);
    m_listensToSettings = 0;
  }
}

// The order of this array defines the index. A sixth sound needs the limit here, the loop in
// IsInterfaceSoundPlaying and the list in FinalCleanup changed along with it.
PSoundFX* PMenuHelper::GetInterfaceSound(int index) const {
  PSoundFX* const sounds[] = {m_sfxCursor, m_sfxSelect, m_sfxCancel, m_sfxNewScreen, m_sfxSlider};
  return index >= 0 && index < 5 ? sounds[index] : nullptr;
}

bool PMenuHelper::IsInterfaceSoundPlaying() const {
  for (int i = 0; i < 5; ++i) {
    PSoundFX* sound = GetInterfaceSound(i);
    if (sound != nullptr && sound->IsPlaying()) {
      return true;
    }
  }
  return false;
}

void PMenuHelper::PlayInterfaceSound(PSoundFX* sound) {
  // Interface sounds do not overlap: while one of the five plays, a new one is dropped, not
  // queued.
  if (sound == nullptr || IsInterfaceSoundPlaying()) {
    return;
  }
  sound->SetMuted(0);
  sound->SetPlay(1);
}

PMenu* PMenuHelper::GetMenuByName(const char* name) const {
  if (name == nullptr) {
    return nullptr;
  }
  for (PMenu* menu : m_menus) {
    // The first menu of that name wins. Each listed menu needs a non-null name for strcmp. Setup
    // does not put the hint and warning panels into this list.
    if (std::strcmp(menu->GetName(), name) == 0) {
      return menu;
    }
  }
  return nullptr;
}

void PMenuHelper::AddMenuNoListen(PMenu* menu, int noListen) {
  if (menu == nullptr) {
    return;
  }
  // A menu that is already initialised is not set up a second time.
  if (!menu->IsInitialized()) {
    menu->Setup();
  }
  m_menus.Add(menu);
  menu->SetMenuHelper(this);
  if (noListen == 0) {
    menu->RegisterEventListener(this);
  }
}

PMenu* PMenuHelper::CreateMenu(const char* name) {
  PMenu* menu = PMenu::CreateWithName(name);
  if (menu != nullptr) {
    // Entered in the ownership list as well, so that the destructor deletes it.
    m_ownMenus.Add(menu);
    AddMenu(menu);
  }
  return menu;
}

const char* PMenuHelper::GetCurrentMenuName() const {
  return m_currentMenu != nullptr ? m_currentMenu->GetName() : "";
}

void PMenuHelper::ChangeMenu(const char* name) {
  PMenu* menu = GetMenuByName(name);
  // The current menu is not entered again, but an unknown name always goes through: it gives null,
  // and changing to null ends the menus.
  if (menu != m_currentMenu || menu == nullptr) {
    ChangeMenuTo(menu, nullptr, 0);
  }
}

void PMenuHelper::SwitchToMenu(PMenu* menu, int sound) {
  if (menu != m_currentMenu) {
    ChangeMenuTo(menu, nullptr, sound);
  }
}

// The central switch: it deactivates the old menu, activates the new one and then tells cursors,
// script and listeners. A null menu ends the menus.
void PMenuHelper::ChangeMenuTo(PMenu* menu, PMenu* returnMenu, int sound) {
  // After "menu_exit" EventIn has already dealt with the cancel sound, so the new-screen sound is
  // left out.
  if (sound != 0 && m_lastEvent != "menu_exit") {
    PlaySFXNewScreen();
  }
  // The press that changed the menu must not press in the new one.
  if (PController* controller = GetControllerMaster()->GetController(0)) {
    const PKeyButton* pointer = controller->GetButton(PController::kPointerLeft);
    if (pointer != nullptr) {
      const_cast<PKeyButton*>(pointer)->previous = 1;
    }
  }
  // Changing the menu dismisses both kinds of warning.
  m_warningShown[0] = 0;
  m_warningShown[1] = 0;
  PMenu* current = m_currentMenu;
  if (current != nullptr && current->GetActive()) {
    // The old menu stays active beneath the new one only in pointer mode and when both menus ask
    // for it.
    const bool keep = m_pointerMode != 0 && menu != nullptr && current->GetKeepActive() != 0 &&
                      menu->GetKeepActive() != 0;
    if (!keep) {
      current->DeActivate();
    }
  }
  // The hint dialog is never the menu a failed activation returns to.
  if (current != &m_hint && menu != &m_hint && menu != current && menu != m_previousMenu) {
    m_previousMenu = current;
  }
  m_currentMenu = menu;
  if (menu != nullptr) {
    // Must follow the DeActivate above, since the hint dialog clears its return menu there, and
    // must precede Activate so that the new menu already knows where it returns to.
    menu->SetCurrentContextMenu(returnMenu);
    menu->Activate();
    // A menu that did not become active is replaced by the previous one, or by none if nothing is
    // stored. The comparison stops the recursion: if the previous menu fails as well, it is not
    // tried again. The inner call has notified script and listeners, hence the return.
    if (!menu->GetActive() && m_previousMenu != menu) {
      ChangeMenuTo(m_previousMenu, nullptr, 0);
      return;
    }
  }
  PLevelScreens* screens = GetCurrentLevelScreens();
  // The member is tested, not the parameter, because Activate may itself have changed the menu.
  if (m_currentMenu != nullptr) {
    if (screens != nullptr) {
      screens->EnableMenuCursors();
    }
    GetScript().CallNodeMethod("MenuChanged", m_currentMenu);
  } else {
    if (screens != nullptr) {
      screens->DisableMenuCursors();
    }
    SetFinished();
  }
  ThrowEvent("menu_changed");
}

void PMenuHelper::ChangeMenuByNames(const char* menuName, const char* returnMenuName) {
  if (returnMenuName != nullptr && returnMenuName[0] != '\0') {
    ChangeMenuTo(GetMenuByName(menuName), GetMenuByName(returnMenuName), 1);
  } else {
    ChangeMenuTo(GetMenuByName(menuName), nullptr, 1);
  }
}

void PMenuHelper::EnterHint(PMenu* returnMenu) { ChangeMenuTo(&m_hint, returnMenu, 1); }

int PMenuHelper::ShowHintMenu(const char* headKey, const char* messageKey, PDNode* target,
                              const char* okEvent, PMenu* returnMenu, const char* okTextKey) {
  // The dialog is filled before it is entered. If it refuses, for an empty message key or a
  // missing character, the current menu stays untouched and the result is 0.
  if (m_hint.ShowByTextKeys(headKey, messageKey, target, okEvent, "", "", 0, okTextKey, "", "",
                            0) == 0) {
    return 0;
  }
  EnterHint(returnMenu);
  return 1;
}

int PMenuHelper::ShowDialogMenu(const char* headKey, const char* messageKey, PDNode* target,
                                const char* yesEvent, const char* noEvent, PMenu* returnMenu,
                                const char* okText, const char* yesText, const char* noText) {
  // The 1 before the captions selects the yes/no pair, the last 1 puts the start on "no". The OK
  // event is empty because that button is disabled.
  if (m_hint.ShowByTextKeys(headKey, messageKey, target, "", yesEvent, noEvent, 1, okText, yesText,
                            noText, 1) == 0) {
    return 0;
  }
  EnterHint(returnMenu);
  return 1;
}

int PMenuHelper::ShowDialogMenuWithTexts(const char* head, const char* message, PDNode* target,
                                         const char* yesEvent, const char* noEvent,
                                         PMenu* returnMenu, const char* okText, const char* yesText,
                                         const char* noText) {
  if (m_hint.Show(head, message, target, "", yesEvent, noEvent, 1, okText, yesText, noText, 1) ==
      0) {
    return 0;
  }
  EnterHint(returnMenu);
  return 1;
}

namespace {

// The game state shows the map once the dialog is answered.
int ForceMapModeWhenShown(int shown) {
  PMainGroup* main = GetGlobalMainGroup();
  PGameStateBase* state = main != nullptr ? main->GetGameState() : nullptr;
  // A refused dialog leaves the map mode alone. The argument is passed back so that the function
  // can wrap the show calls below.
  if (shown != 0 && state != nullptr) {
    state->SetForceMapMode(1);
  }
  return shown;
}

}  // namespace

int PMenuHelper::ShowHintMenuAndExit(const char* headKey, const char* messageKey, PDNode* target,
                                     const char* okEvent) {
  return ForceMapModeWhenShown(
      ShowHintMenu(headKey, messageKey, target, okEvent, nullptr, "/global/menu_hint/ok"));
}

int PMenuHelper::ShowDialogMenuAndExit(const char* headKey, const char* messageKey, PDNode* target,
                                       const char* yesEvent, const char* noEvent) {
  return ForceMapModeWhenShown(ShowDialogMenu(headKey, messageKey, target, yesEvent, noEvent,
                                              nullptr, "/global/menu_hint/ok",
                                              "/global/menu_hint/yes", "/global/menu_hint/no"));
}

void PMenuHelper::ShowWarning(const char* head, const char* message) {
  // Zero seconds means no blocking: the call returns at once and the warning stays until a menu
  // change clears its flag.
  ShowWarningTimed(head, message, 0.0f, "none");
}

void PMenuHelper::ShowWarningTimed(const char* head, const char* message, float seconds,
                                   const char* icon) {
  m_warning.SetTexts(head, message);
  SetWarningIcon(icon);
  // Set before the blocking loop, as RenderMenus draws the panel only while the flag is set.
  m_warningShown[0] = 1;
  if (seconds > 0.0f) {
    BlockForWarning(seconds);
  }
}

void PMenuHelper::ShowWarningByKeys(const char* headKey, const char* messageKey, float seconds,
                                    const char* icon) {
  m_warning.SetTextsByKeys(headKey, messageKey);
  SetWarningIcon(icon);
  m_warningShown[0] = 1;
  if (seconds > 0.0f) {
    BlockForWarning(seconds);
  }
}

void PMenuHelper::ReportWarning(const char* head, const char* message) {
  // The first report with a message wins and later ones are dropped. An empty message returns
  // before m_reported is set, so it does not use up the one report.
  if (m_reported != 0 || message == nullptr || message[0] == '\0') {
    return;
  }
  m_reported = 1;
  m_reportWarning.SetTexts(head != nullptr && head[0] != '\0' ? head : "Warning...", message);
  m_warningShown[1] = 1;
}

void PMenuHelper::SetWarningIcon(const char* icon) {
  m_warning.SetIcon(icon);
  m_reportWarning.SetIcon(icon);
}

int PMenuHelper::IsFinished() const {
  // A current menu that is no longer active counts as finished too.
  return m_currentMenu != nullptr && m_currentMenu->GetActive() ? 0 : 1;
}

void PMenuHelper::SetFinished() {
  HideHelp();
  if (m_currentMenu != nullptr) {
    // Deactivated while it is still the current menu; the pointer is cleared afterwards.
    m_currentMenu->DeActivate();
  }
  m_legendShown = 0;
  m_currentMenu = nullptr;
}

void PMenuHelper::ShowHelp(const char* text) {
  // Help belongs to an active menu; without one the text is ignored.
  if (m_currentMenu != nullptr && m_currentMenu->GetActive() && IsInitialized()) {
    m_helpText = text != nullptr ? text : "";
    m_helpShown = 1;
    if (m_helpLine != nullptr) {
      m_helpLine->SetText(m_helpText.c_str());
    }
  }
}

void PMenuHelper::HideHelp() {
  if (IsInitialized()) {
    m_helpShown = 0;
    m_helpText = "";
    if (m_helpLine != nullptr) {
      m_helpLine->SetText("");
    }
  }
}

void PMenuHelper::SetLegendSource(PStringArray* entries) {
  // Only the pointer is kept and DrawLines reads through it, so the array must live until the
  // source is replaced or cleared. Null shows the helper's own words.
  m_legendSource = entries;
  m_legendShown = 1;
}

void PMenuHelper::ClearLegendSource() {
  m_legendSource = nullptr;
  m_legendShown = 0;
}

int PMenuHelper::IsKeyRepeatBlocked() {
  // Asking counts as taking the key: a call that returns 0 restarts the wait, so ask once per key.
  // A blocked call does not extend it. With a repeat of 0.2 and a key accepted at 1.0, one at 1.1
  // is blocked and one at 1.25 passes.
  if (m_time - s_lastKey < s_keyRepeat) {
    return 1;
  }
  s_lastKey = m_time;
  return 0;
}

PController* PMenuHelper::GetInputController() const {
  PControllerMaster* master = GetControllerMaster();
  PController* active = master->GetActiveController();
  // If the active controller is disconnected, controller 0 stands in. A null active controller is
  // passed on, and BuildInput answers it with empty input.
  if (active != nullptr && !active->IsConnected() && active != master->GetController(0)) {
    return master->GetController(0);
  }
  return active;
}

// Directions are reported for as long as the key is held, while confirm and back appear only in
// the frame of the press.
PMenuInput PMenuHelper::BuildInput(PController* c) const {
  using M = PMenuControllerMapping;
  PMenuInput input;
  if (c == nullptr) {
    return input;
  }
  input.stickX = c->GetAxis(PController::kLeftX);
  input.stickY = c->GetAxis(PController::kLeftY);
  auto flag = [&input](bool on, int bit) {
    if (on) {
      input.flags |= bit;
    }
  };
  if (m_pointerMode != 0) {
    // With keyboard and mouse the keys move the highlight and confirm it; the pointer's button
    // confirms only what the cursor points at.
    const bool pointer = c->IsButtonDown(PController::kPointerLeft) != 0 ||
                         c->WasButtonReleased(PController::kPointerLeft) != 0;
    flag(!pointer && c->WasButtonPressed(M::kConfirm) != 0,
         PMenuInput::kConfirm | PMenuInput::kSelect);
    flag(c->IsButtonDown(M::kUp) != 0, PMenuInput::kUp);
    flag(c->IsButtonDown(M::kDown) != 0, PMenuInput::kDown);
    flag(c->IsButtonDown(M::kLeft) != 0, PMenuInput::kLeft);
    flag(c->IsButtonDown(M::kRight) != 0, PMenuInput::kRight);
  } else {
    flag(c->WasButtonPressed(M::kConfirm) != 0, PMenuInput::kConfirm | PMenuInput::kSelect);
    flag(c->WasButtonPressed(M::kSkip) != 0, PMenuInput::kSkip);
    flag(c->IsButtonDown(M::kUp) != 0, PMenuInput::kUp);
    flag(c->IsButtonDown(M::kDown) != 0, PMenuInput::kDown);
    flag(c->IsButtonDown(M::kLeft) != 0, PMenuInput::kLeft);
    flag(c->IsButtonDown(M::kRight) != 0, PMenuInput::kRight);
    flag(c->WasButtonPressed(M::kStart) != 0, PMenuInput::kStart);
    flag(c->WasButtonPressed(M::kGameStart) != 0, PMenuInput::kGameStart);
  }
  flag(c->WasButtonPressed(M::kBack) != 0, PMenuInput::kBack);
  // The wheel is read from the active controller, which can differ from c when controller 0 stands
  // in for it.
  PController* active = GetControllerMaster()->GetActiveController();
  const float wheel = active != nullptr ? active->GetAxis(PController::kWheel) : 0.0f;
  flag(wheel > 0.0f, PMenuInput::kWheelUp);
  flag(wheel < 0.0f, PMenuInput::kWheelDown);
  return input;
}

void PMenuHelper::FrameMove(float dt) {
  // The clock advances even without a menu, since the key repeat is measured on it.
  m_time += dt;
  if (m_currentMenu == nullptr) {
    SetFinished();
    return;
  }
  if (PLevelScreens* screens = GetCurrentLevelScreens()) {
    for (int i = 0; i < screens->GetMenuCursorCount(); ++i) {
      PStateMachine* cursor = screens->GetMenuCursor(i);
      if (cursor != nullptr && cursor->IsOfType(PMenuCursor::s_typeId)) {
        cursor->FrameMove(dt);
      }
    }
  }
  // Read anew each frame, so a change of the setting is noticed before the input is built.
  m_pointerMode = GetSettings()->GetUseGamePad() != 0 ? 0 : 1;
  const PMenuInput input = BuildInput(GetInputController());
  constexpr int kMoves = PMenuInput::kUp | PMenuInput::kDown | PMenuInput::kLeft |
                         PMenuInput::kRight | PMenuInput::kConfirm;
  // This key is used up by the highlight and does not also move or confirm. Back is not among
  // kMoves and therefore reaches a menu without a highlight.
  if ((input.flags & kMoves) != 0 && m_currentMenu->GetHighlightedItem() == nullptr) {
    // The first key in a menu without a highlight (the pointer's) highlights its first item.
    m_currentMenu->GetItemContainer()->SetHighlighted(1);
    m_currentMenu->Refresh();
  } else if (input.flags != 0 || input.stickX != 0.0f || input.stickY != 0.0f) {
    m_currentMenu->HandleInput(input, dt);
  }
  // Tested again because the input may just have ended the menus, for example through SetFinished.
  if (m_currentMenu != nullptr) {
    m_currentMenu->FrameMove(dt);
  }
}

void PMenuHelper::EventIn(const char* name, PDNode* sender) {
  // Stored before the event is passed on, because a menu change that it triggers looks at
  // m_lastEvent to choose its sound.
  m_lastEvent = name != nullptr ? name : "";
  m_lastSender = sender;
  if (m_lastEvent == "menu_exit" && m_sfxCancel != nullptr && !IsInterfaceSoundPlaying()) {
    PlaySFXCancel();
  }
  PBehaviour::EventIn(name, sender);
}

int PMenuHelper::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  // Only the event id is compared; the group is not looked at.
  if (eventId != PSettings::kInputControlsChanged) {
    return PDNode::OnEvent(groupId, eventId, sender, parameter);
  }
  const int kind = GetControllerMaster()->GetInputControls();
  if (m_currentMenu != nullptr && kind != PControllerMaster::kPad) {
    if (PLevelScreens* screens = GetCurrentLevelScreens()) {
      screens->EnableMenuCursors();
    }
  }
  m_pointerMode = kind != PControllerMaster::kPad ? 1 : 0;
  // A pad has no pointer to pick an item with, so the menu needs a highlight as soon as the
  // controls change to it.
  if (m_pointerMode == 0 && m_currentMenu != nullptr &&
      m_currentMenu->GetHighlightedItem() == nullptr) {
    m_currentMenu->GetItemContainer()->SetHighlighted(1);
  }
  return 1;
}
