/*
 * Runs the credits as a state machine stepped after physics, with the loading screen's white fades
 * deciding when a page may change. PostPhysicsUpdate asks for the states, OnStateChanged does the
 * work of entering them, and FrameMove aims the camera at the current page and checks for a skip.
 * Each PCreditBlock holds one page's text and writes it onto the boards owned by the level, which
 * the pages share through PCredits, so one page is on show at a time. Buildings have to register
 * through AddBuilding before the first page is laid out, or the pages end at once.
 */
#include "game/campaign/PCredits.h"

#include <algorithm>

#include "anim/play/PAniPlayer.h"
#include "core/PMatrix.h"
#include "core/PRandom.h"
#include "engine/IGameState.h"
#include "engine/ILoadingScreen.h"
#include "engine/PEngineLog.h"
#include "engine/PNodeDescription.h"
#include "engine/PSettings.h"
#include "game/campaign/POstrelGameState.h"
#include "game/campaign/POstrelMissionManager.h"
#include "game/world/PStreetHelpers.h"
#include "game/world/PXRayHelper.h"
#include "gamemodule/PMenuCharacter.h"
#include "gfx/camera/PCamera.h"
#include "gfx/text/P3DText.h"
#include "physics/level/PDebrisSwitch.h"
#include "physics/level/PLevelPhysics.h"
#include "physics/level/PPxActor.h"
#include "render/device/DeviceState.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/level/PLevel.h"
#include "scene/nodes/PGroup.h"
#include "scene/nodes/PObject.h"
#include "services/input/PController.h"
#include "services/input/PControllerMaster.h"
#include "services/input/PTouchMaster.h"

namespace {

// The constructor registers entry i under state index i, so the order here must follow the state
// enum in the header.
constexpr const char* kStates[] = {"PCredits::START", "PCredits::INIT_CREDITBLOCK",
                                   "PCredits::SHOW_CREDITBLOCK", "PCredits::SHOW_PARTNER_LOGO",
                                   "PCredits::FINISH"};
constexpr float kTopHeight = 50.0f;
constexpr float kBoardSpacing = 4.6f;
constexpr float kAwakeSeconds = 0.4f;

// A checked downcast by the engine's type id: null for a null node or one of another type, so
// callers can pass a lookup's result straight in.
template <class T>
T* CreditsNode(PDNode* node) {
  return node != nullptr && node->IsOfType(T::s_typeId) ? static_cast<T*>(node) : nullptr;
}

// A board is a char ref in the level; its text nodes and its physics actor are found inside the
// character it refers to.
PCharacter* CreditBoardCharacter(PObject* board) {
  POCharRef* ref = board != nullptr ? board->AsCharRef() : nullptr;
  return ref != nullptr ? ref->GetCharacter() : nullptr;
}

// Does nothing when the character, the named node or a 3D text shape on it is missing, so an
// incomplete board costs its lettering and not the page.
void SetCreditBoardText(PCharacter* character, const char* name, const char* text) {
  PObject* object =
      character != nullptr
          ? CreditsNode<PObject>(dynamic_cast<PDNode*>(character->GetNodeByName(name)))
          : nullptr;
  PShape* shape = object != nullptr ? object->GetShape() : nullptr;
  if (shape != nullptr && shape->IsOfType(P3DText::s_typeId)) {
    static_cast<P3DText*>(shape)->SetText(text);
  }
}

PPxActor* CreditBoardActor(PCharacter* character) {
  return character != nullptr
             ? CreditsNode<PPxActor>(dynamic_cast<PDNode*>(character->GetNodeByName("collActor")))
             : nullptr;
}

bool CreditsEditorLevel() { return GameState().PlayingCementLevel(); }

// Carries the blur value from PostInitOnce, which replaces it with 4, to FinalCleanup, which puts
// it back.
int g_savedBlur = 0;

}  // namespace

// --- PCredits ---

PNODE_DESCRIPTION(PCredits) {
  static constexpr PClassDescription kDescription{.typeName = "Credits", .scratchGets = true};
};
PNODE_DEFINE(PCredits);

PCredits::PCredits() {
  for (int i = 0; i < int(std::size(kStates)); ++i) {
    AddVerifiedState(kStates[i], i);
  }
  // The credits start when the level's location becomes active.
  SetActivatedStateIndex(START);
  if (!CreditsEditorLevel()) {
    if (POstrelGameState* state = GetOstrelGameState()) {
      state->SetShowHelp(0);
    }
  }
  PDebrisSwitch::SetDebrisGravity(false);
  // Tells the destructor that help and debris gravity were switched off here and have to be
  // switched on again.
  m_settingsHeld = true;
}

PCredits::~PCredits() {
  if (m_settingsHeld) {
    if (!CreditsEditorLevel()) {
      if (POstrelGameState* state = GetOstrelGameState()) {
        state->SetShowHelp(1);
      }
    }
    PDebrisSwitch::SetDebrisGravity(true);
  }
  // The pages filled in by LoadConfigNodes belong to this location. The boards and buildings are
  // held through handles and are not deleted here.
  for (PCreditBlock* block : m_blocks) {
    delete block;
  }
}

PNode* PCredits::Clone(PNode* target) {
  return PCloneFromRows<POstrelLevelLocation>(*this, target);
}

// Null and repeated buildings are ignored. A building listed twice would come up twice among the
// candidates in PCreditBlock::Show and be picked more often than the others.
void PCredits::AddBuilding(PDNode* building) {
  if (building != nullptr && !m_buildings.Contains(building)) {
    m_buildings.Add(building);
  }
}

void PCredits::PreInitOnce(PDNode* group) {
  POstrelLevelLocation::PreInitOnce(group);
  auto* xray = PXRayHelper::CreateNamed("actionCamXray");
  m_xray = xray;
  if (group != nullptr) {
    group->AddChild(xray);
  }
}

void PCredits::PostInitOnce(PDNode* group) {
  POstrelLevelLocation::PostInitOnce(group);
  PLevel* level = GetCurrentLevel();
  PGroup* common = level != nullptr ? level->GetLayerByName("commonLayer") : nullptr;
  PBehaviour* player = common != nullptr ? common->GetBehaviourByName("envAniPlayer") : nullptr;
  if (auto* environment = CreditsNode<PAniPlayer>(player)) {
    environment->SetClipDuration(30.0f);
  }
  // Each page gets its way back to this location here; Show sets the same pointer again when the
  // page's turn comes.
  LoadConfigNodes("credits", m_blocks);
  for (PCreditBlock* block : m_blocks) {
    block->m_credits = this;
  }
  GetSettings()->SetPausePhysics(0);
  // PostPhysicsUpdate returns early while the game is paused, so a pause left over from before
  // would hold the credits in START.
  GetSettings()->SetGamePause(0);
  m_boards.Clear();
  auto* owner = dynamic_cast<PGroup*>(group);
  // The group is searched first, then the whole level. A board that is not found is still added as
  // null, which keeps list position i equal to board i; the users of the list check for null.
  for (int i = 0; i < kBoards; ++i) {
    PString name;
    name.AppendFormat("creditBlockRef%d", i);
    PDNode* node = owner != nullptr ? owner->GetObjectByName(name.c_str()) : nullptr;
    if (node == nullptr && level != nullptr) {
      node = level->GetObjectByName(name.c_str());
    }
    m_boards.Add(CreditsNode<PObject>(node));
  }
  PDNode* cameraNode = owner != nullptr ? owner->GetObjectByName("actionCam0") : nullptr;
  if (cameraNode == nullptr && level != nullptr) {
    cameraNode = level->GetObjectByName("actionCam0");
  }
  auto* cameraObject = CreditsNode<PObject>(cameraNode);
  m_camera = cameraObject != nullptr ? dynamic_cast<PCamera*>(cameraObject->GetShape()) : nullptr;
  if (PCamera* camera = m_camera.Get()) {
    camera->SetIsCurrent(1);
    // FrameMove supplies the target point each frame, the centre of the current page.
    camera->SetUseTargetPosition(1);
  } else {
    PENGINE_ERROR("credits: no camera 'actionCam0'; the pages are not followed");
  }
  if (owner != nullptr) {
    // This registration is what brings FrameMovePhysics, and with it the page flow, after the
    // physics step. The group is remembered so that FinalCleanup can take the node out again.
    owner->AddPostPhysicsNode(this);
    m_postPhysicsGroup = owner;
  }
  g_savedBlur = g_DeviceState.blur;
  g_DeviceState.blur = 4;
  m_logoMenu = GetMenuCharacterByType(PMenuCharacter::s_typeId);
}

void PCredits::FinalCleanup() {
  if (auto* group = dynamic_cast<PGroup*>(m_postPhysicsGroup.Get())) {
    group->RemovePostPhysicsNode(this);
  }
  m_postPhysicsGroup = nullptr;
  g_DeviceState.blur = g_savedBlur;
  POstrelLevelLocation::FinalCleanup();
}

// Does the work of entering a state; leaving a state is decided in PostPhysicsUpdate and
// FrameMove.
void PCredits::OnStateChanged() {
  POstrelLevelLocation::OnStateChanged();
  switch (GetStateIndex()) {
    case START:
      // Every pass through START begins again at the first page.
      m_blockIndex = 0;
      break;
    case INIT_CREDITBLOCK: {
      PickCameraView();
      // An index outside the list gives null, so credits without a single page go on to the logo.
      m_currentBlock = m_blockIndex >= 0 && m_blockIndex < m_blocks.GetCount()
                           ? m_blocks[m_blockIndex]
                           : nullptr;
      // A page that cannot be laid out (no building with a base decal) ends the pages.
      if (m_currentBlock == nullptr || !m_currentBlock->Show(this)) {
        // With no current page, FrameMove leaves the camera where it is and PostPhysicsUpdate has
        // no boards to move.
        m_currentBlock = nullptr;
        SetStateIndex(SHOW_PARTNER_LOGO);
        return;
      }
      // The boards have just been moved, so physics is asked to reset; PostPhysicsUpdate does not
      // leave INIT_CREDITBLOCK while the reset state reads 1.
      if (PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel())) {
        physics->RequestReset();
      }
      break;
    }
    case SHOW_CREDITBLOCK:
      ++m_pagesShown;
      break;
    case SHOW_PARTNER_LOGO:
      if (PMenuCharacter* logo = m_logoMenu.Get()) {
        logo->Enable();
      }
      break;
    case FINISH:
      ReturnToMainMenu();
      break;
    default:
      break;
  }
}

// The direction is not normalised, so the camera's true distance differs from m_cameraDistance:
// (0.8, 0, 0) at 15 puts it 12 units away, (1, 1, 1) at 25 about 43. Since x is positive and y is
// not negative, it looks on from the +x side, level with the page or above it.
void PCredits::PickCameraView() {
  m_cameraDirection =
      PVec3{RandomFloat(0.8f, 1.0f), RandomFloat(0.0f, 1.0f), RandomFloat(-1.0f, 1.0f)};
  m_cameraDistance = RandomFloat(15.0f, 25.0f);
}

void PCredits::ReturnToMainMenu() {
  if (POstrelGameState* state = GetOstrelGameState()) {
    state->SetCurrentLevelByName("main");
    state->SetForceNextLevel(1);
  }
}

// Advances the page flow by at most one request per step. The fade state is read once at the top,
// so a fade started in this step is acted on in a later one.
void PCredits::PostPhysicsUpdate(float dt) {
  if (GetSettings()->GetGamePause() != 0) {
    return;
  }
  ILoadingScreen& screen = EngineLoadingScreen();
  const int shown = screen.GetState();
  switch (GetStateIndex()) {
    case SHOW_PARTNER_LOGO:
      // The logo was enabled on entering the state; the cover is held a moment longer before it is
      // faded away.
      if (shown == ILoadingScreen::LOAD_FULL && screen.GetTimeInState() > 0.1f) {
        screen.FadeOut("white");
      }
      break;
    case START:
      SetStateIndex(INIT_CREDITBLOCK);
      break;
    case SHOW_CREDITBLOCK:
      // A new fade is started only when none is running, so the steps after the page's time is up
      // do not restart it.
      if (GetStateTime() > kPageSeconds && shown == ILoadingScreen::LOAD_NONE) {
        screen.FadeIn("white", nullptr);
      }
      // The index moves on only under full cover, which hides the change of boards. With three
      // pages, index 2 becomes 3, which is no longer below the count, and the logo follows.
      if (shown == ILoadingScreen::LOAD_FULL) {
        ++m_blockIndex;
        SetStateIndex(m_blockIndex < m_blocks.GetCount() ? INIT_CREDITBLOCK : SHOW_PARTNER_LOGO);
      }
      break;
    case INIT_CREDITBLOCK: {
      // The cover stays for 0.2 seconds over the freshly placed boards. This branch moves the page
      // itself and returns, so the shared call at the end does not move it a second time.
      if (shown == ILoadingScreen::LOAD_FULL && screen.GetTimeInState() > 0.2f) {
        screen.FadeOut("white");
        if (m_currentBlock != nullptr) {
          m_currentBlock->FrameMove(dt);
        }
        return;
      }
      PLevelPhysics* physics = GetLevelPhysicsOf(GetCurrentLevel());
      // The page counts as shown once the cover is gone and physics has finished its reset, so
      // kPageSeconds measures time in clear view. Without level physics the cover alone decides.
      if (shown == ILoadingScreen::LOAD_NONE &&
          (physics == nullptr || physics->GetResetState() != 1)) {
        SetStateIndex(SHOW_CREDITBLOCK);
      }
      break;
    }
    case FINISH:
      // A location that is still stepped after FINISH goes round again from START.
      SetStateIndex(START);
      break;
    default:
      break;
  }
  if (m_currentBlock != nullptr) {
    m_currentBlock->FrameMove(dt);
  }
}

void PCredits::FrameMove(float dt) {
  POstrelLevelLocation::FrameMove(dt);
  // When the pages run out normally the last one stays current, so the camera keeps framing it
  // behind the logo.
  if (m_currentBlock != nullptr) {
    // Taken anew each frame from the boards' positions, so camera and target follow the boards as
    // they fall while the offset picked for the page stays the same.
    const PVec3 centre = m_currentBlock->GetCentre();
    if (PCamera* camera = m_camera.Get()) {
      camera->SetPosition(PVec3{centre.x + m_cameraDirection.x * m_cameraDistance,
                                centre.y + m_cameraDirection.y * m_cameraDistance,
                                centre.z + m_cameraDirection.z * m_cameraDistance});
      camera->SetTargetPosition(centre);
    }
    if (PXRayHelper* xray = m_xray.Get()) {
      xray->SetPoint(centre);
      xray->SetCamera(m_camera.Get());
    }
  }
  if (GetStateIndex() == SHOW_PARTNER_LOGO && GetStateTime() > kLogoSeconds) {
    SetStateWithTransition(FINISH, "loading");
  }
  bool skip = false;
  if (GetSettings()->GetUseTouchInput() != 0) {
    const PTouchMaster* touch = GetTouchMaster();
    skip = touch != nullptr && touch->GetTapState() == 1;
  } else {
    PControllerMaster* controllers = GetControllerMaster();
    PController* controller = controllers != nullptr ? controllers->GetActiveController() : nullptr;
    skip = controller != nullptr && controller->IsButtonDown(kSkipButton) != 0;
  }
  // The skip is honoured in every state, in the middle of a page or a fade as well.
  if (skip) {
    SetStateWithTransition(FINISH, "loading");
  }
}

// --- PCreditBlock ---

PNODE_DESCRIPTION(PCreditBlock) {
  using T = PCreditBlock;
  // Only the title and the names are described as attributes; the board flags, the actors and the
  // link to the credits are working state that Show fills in.
  static constexpr PClassRow kRows[] = {
      Attr::String<&T::m_title, &T::m_title>("Title").Listed(0),
      Attr::StringList<&T::m_names, &T::m_names>("Names").Listed(1),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "CreditBlock",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PCreditBlock);

PNode* PCreditBlock::Clone(PNode* target) { return PCloneFromRows<PBehaviour>(*this, target); }

int PCreditBlock::GetBoardsInUse() const {
  return int(std::count(std::begin(m_inUse), std::end(m_inUse), true));
}

// Picks a random building and one of its base decals, then places the title on board 0 and name i
// - 1 on board i. It rewrites the shared boards, so the previous page is gone after a successful
// call. The early failures return before a board is touched.
bool PCreditBlock::Show(PCredits* credits) {
  m_credits = credits;
  m_actors.Clear();
  if (credits == nullptr) {
    return false;
  }
  // Only buildings with a base decal can take the boards.
  PNodeHandleArray<PDNode>& buildings = credits->GetBuildings();
  std::vector<POstrelBuilding*> candidates;
  for (int i = 0; i < buildings.GetCount(); ++i) {
    auto* building = CreditsNode<POstrelBuilding>(buildings.Get(i));
    if (building != nullptr && building->GetBaseDecals().GetCount() > 0) {
      candidates.push_back(building);
    }
  }
  if (candidates.empty()) {
    PENGINE_ERROR("credits: no building with a base decal; the pages end");
    return false;
  }
  // The upper bound of RandomInt has to be exclusive, as the result is used directly as an index.
  // The filter above ensures that neither range is empty.
  POstrelBuilding* building = candidates[std::size_t(RandomInt(0, int(candidates.size())))];
  PNodeHandleArray<PObject>& decals = building->GetBaseDecals();
  PObject* decal = decals.Get(RandomInt(0, decals.GetCount()));
  // Only x and z of the decal are used, the height comes from kTopHeight; a decal that no longer
  // exists puts the drop at the origin.
  const PVec3 drop = decal != nullptr ? decal->GetWorldPositionValue() : PVec3{0.0f, 0.0f, 0.0f};
  const int n = m_names.GetCount();
  PNodeHandleArray<PObject>& boards = credits->GetBoards();
  for (int i = 0; i < PCredits::kBoards; ++i) {
    m_inUse[i] = false;
    m_synced[i] = false;
    PObject* board = i < boards.GetCount() ? boards.Get(i) : nullptr;
    if (board == nullptr) {
      continue;
    }
    PCharacter* character = CreditBoardCharacter(board);
    PPxActor* actor = CreditBoardActor(character);
    // With two names, boards 0 to 2 are used and board 3 is hidden. With five names all four
    // boards are used and the last two names are not shown.
    if (i <= n) {
      // Both texts are written on every board in use, one of them empty, because the board may
      // still carry lettering from the page before.
      SetCreditBoardText(character, "titleText", i == 0 ? m_title.c_str() : "");
      SetCreditBoardText(character, "nameText1_1", i == 0 ? "" : m_names[i - 1].c_str());
      PMatrix pose;
      MatrixIdentity(pose);
      MatrixRotationY(pose, RandomFloat(-0.1f, 0.1f));
      // The boards start stacked at heights 50, 45.4, 40.8 and 36.2, the title on top. A world
      // position goes into the local matrix, which is right only while the board's parent adds no
      // transform of its own.
      pose.GetPos() =
          PVec3{drop.x + RandomFloat(-1.0f, 1.0f), kTopHeight - kBoardSpacing * float(i),
                drop.z + RandomFloat(-4.0f, 4.0f)};
      board->SetLocalMatrix(pose);
      if (actor != nullptr) {
        actor->SetSleep(0);
        actor->SetCollisionEnabled(1);
        m_actors.Add(actor);
      }
      board->SetVisible(1);
      m_inUse[i] = true;
    } else {
      board->SetVisible(0);
      if (actor != nullptr) {
        // A hidden board must not stand in the way of the boards that fall.
        actor->SetCollisionEnabled(0);
        m_actors.Add(actor);
      }
    }
  }
  // True means that a building was found, even if some boards are missing from the level.
  return true;
}

// Averages only boards that are in use and still exist: two at heights 50 and 45.4 give 47.7.
// Without any, the result is the origin, which avoids a division by zero.
PVec3 PCreditBlock::GetCentre() {
  PVec3 sum{0.0f, 0.0f, 0.0f};
  int count = 0;
  if (m_credits == nullptr) {
    return sum;
  }
  PNodeHandleArray<PObject>& boards = m_credits->GetBoards();
  for (int i = 0; i < PCredits::kBoards && i < boards.GetCount(); ++i) {
    PObject* board = boards.Get(i);
    if (!m_inUse[i] || board == nullptr) {
      continue;
    }
    const PVec3 at = board->GetWorldPositionValue();
    sum = PVec3{sum.x + at.x, sum.y + at.y, sum.z + at.z};
    ++count;
  }
  return count > 0 ? PVec3{sum.x / float(count), sum.y / float(count), sum.z / float(count)} : sum;
}

void PCreditBlock::FrameMove(float dt) {
  PBehaviour::FrameMove(dt);
  if (m_credits == nullptr) {
    return;
  }
  PNodeHandleArray<PObject>& boards = m_credits->GetBoards();
  for (int i = 0; i < PCredits::kBoards && i < boards.GetCount(); ++i) {
    PObject* board = boards.Get(i);
    if (!m_inUse[i] || board == nullptr || board->GetVisible() == 0) {
      continue;
    }
    PCharacter* character = CreditBoardCharacter(board);
    PPxActor* actor = CreditBoardActor(character);
    if (actor == nullptr) {
      continue;
    }
    actor->SetSleep(0);
    // Show clears the flag when it places a board, so the sync runs once per page, on the first
    // step after the new pose.
    if (!m_synced[i] && character != nullptr) {
      character->SyncRootToCharRef();
      m_synced[i] = true;
    }
  }
}
