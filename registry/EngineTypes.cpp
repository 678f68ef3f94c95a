#include <array>

#include "anim/PAniControllerBase.h"
#include "engine/PBehaviour.h"
#include "engine/PBehaviourTriggerState.h"
#include "engine/PDNode.h"
#include "engine/PNode.h"
#include "engine/PNodePtrArray.h"
#include "engine/input/PInput.h"
#include "engine/input/PMicrophoneController.h"
#include "engine/PState.h"
#include "engine/PRouteEvent.h"
#include "engine/PStateMachine.h"
#include "engine/PSettings.h"
#include "engine/debug/PDebugCamera.h"
#include "engine/debug/PDebugGraph.h"
#include "engine/debug/PDebugMaster.h"
#include "engine/debug/PProfile.h"
#include "engine/debug/PTestMaster.h"
#include "engine/script/PBehaviourPython.h"
#include "engine/script/PEditorMaster.h"
#include "engine/script/PScriptBehaviour.h"
#include "engine/game/PAchievement.h"
#include "engine/game/PAlarmTimer.h"
#include "engine/game/PGameMode.h"
#include "engine/game/PGameStateBase.h"
#include "engine/game/PGameModeManager.h"
#include "engine/game/PGameTimer.h"
#include "engine/game/PInitAction.h"
#include "engine/game/PInitActionPython.h"
#include "engine/game/PLevelInfo.h"
#include "engine/game/PMPGameStateBase.h"
#include "engine/game/PPlayer.h"
#include "engine/game/PPlayerMaster.h"
#include "engine/game/PSMPGameStateBase.h"
#include "engine/game/PTimeSchedule.h"
#include "engine/game/PTimeScheduleManager.h"
#include "engine/input/PAttributeSetterFloat.h"
#include "engine/input/PAttributeSetterInt.h"
#include "engine/input/PAttributeSetterRandomFloat.h"
#include "engine/input/PAttributeSetterRandomString.h"
#include "PC/replay/PReplayPlayer.h"
#include "PC/replay/PReplayRecorder.h"
#include "registry/PTypeLists.h"
#include "scene/level/PMainGroup.h"
#include "registry/RegisterTypes.h"

// The engine classes and import maps that exist, in any order: each is bound to the id of
// its name in the engine's lists. A class joins by one line here.
namespace {

using ClassInfoFn = const PNodeClassInfo& (*)();

const std::array kEngineClasses = {
    ClassInfoFn{&PNode::GetClassInfo},
    ClassInfoFn{&PDNode::GetClassInfo},
    ClassInfoFn{&PNodePtrArray::GetClassInfo},
    ClassInfoFn{&PTestMaster::GetClassInfo},
    ClassInfoFn{&PDebugMaster::GetClassInfo},
    ClassInfoFn{&PDebugGraph::GetClassInfo},
    ClassInfoFn{&PWiiMoteGraph::GetClassInfo},
    ClassInfoFn{&PProfile::GetClassInfo},
    ClassInfoFn{&PProfileCounter::GetClassInfo},
    ClassInfoFn{&PProfileMaster::GetClassInfo},
    ClassInfoFn{&PDebugCamera::GetClassInfo},
    ClassInfoFn{&PRouteEvent::GetClassInfo},
    ClassInfoFn{&PBehaviourPython::GetClassInfo},
    ClassInfoFn{&PScriptBehaviour::GetClassInfo},
    ClassInfoFn{&PInput::GetClassInfo},
    ClassInfoFn{&PMicrophoneController::GetClassInfo},
    ClassInfoFn{&PBehaviour::GetClassInfo},
    ClassInfoFn{&PStateMachine::GetClassInfo},
    ClassInfoFn{&PState::GetClassInfo},
    ClassInfoFn{&PBehaviourTriggerState::GetClassInfo},
    ClassInfoFn{&PAniControllerBase::GetClassInfo},
    ClassInfoFn{&PInitAction::GetClassInfo},
    ClassInfoFn{&PInitActionPython::GetClassInfo},
    ClassInfoFn{&PPlayerMaster::GetClassInfo},
    ClassInfoFn{&PPlayer::GetClassInfo},
    ClassInfoFn{&PAlarmTimer::GetClassInfo},
    ClassInfoFn{&PGameTimer::GetClassInfo},
    ClassInfoFn{&PGameModeManager::GetClassInfo},
    ClassInfoFn{&PGameMode::GetClassInfo},
    ClassInfoFn{&PTimeSchedule::GetClassInfo},
    ClassInfoFn{&PTimeScheduleManager::GetClassInfo},
    ClassInfoFn{&PAttributeSetterRandomFloat::GetClassInfo},
    ClassInfoFn{&PAttributeSetterRandomString::GetClassInfo},
    ClassInfoFn{&PAttributeSetterFloat::GetClassInfo},
    ClassInfoFn{&PAttributeSetterInt::GetClassInfo},
    ClassInfoFn{&PAchievement::GetClassInfo},
    ClassInfoFn{&PSettings::GetClassInfo},
    ClassInfoFn{&PGameStateBase::GetClassInfo},
    ClassInfoFn{&PLevelInfo::GetClassInfo},
    ClassInfoFn{&PMPGameStateBase::GetClassInfo},
    ClassInfoFn{&PSMPGameStateBase::GetClassInfo},
    ClassInfoFn{&PMainGroup::GetClassInfo},
    ClassInfoFn{&PEditorMaster::GetClassInfo},
    ClassInfoFn{&PReplayRecorder::GetClassInfo},
    ClassInfoFn{&PReplayEditor::GetClassInfo},
    ClassInfoFn{&PReplayPlayer::GetClassInfo},
    ClassInfoFn{&PEventReplayRecorder::GetClassInfo},
};

const std::array<ClassInfoFn, 0> kEngineImportMaps = {};

}  // namespace

PModuleClasses GetEngineClasses() {
  return {&kEngineTypeList, kEngineClasses.data(), int(kEngineClasses.size())};
}

PModuleClasses GetEngineImportMaps() {
  return {&kEngineImportMapTypeList, kEngineImportMaps.data(), int(kEngineImportMaps.size())};
}

void RegisterEngineTypes() { BindModuleClasses(GetEngineClasses()); }

void RegisterEngineImportMapTypes() { BindModuleClasses(GetEngineImportMaps()); }
