// The engine set's method tables against their catalogs, and every getter of every type called
// on a fresh node from a script.
#include "ScriptTestEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/PScriptBinding.h"
#include "engine/typenames/PTypeLists.h"

using namespace scripttest;

namespace {

// Pairs a script type with its expected table size. The order of the entries matters, because the
// test derives each type id from the position in the array.
struct TypeRows {
  // Has to match the name in kEngineTypeList, where the id is looked up.
  const char* name;
  // Counts inherited rows as well: PFont has the same 10 as PNode. PMusicPool, with 1, does not
  // carry PNode's rows.
  int rows;
};

// Every engine script type in registration order with the rows of its flattened table.
constexpr TypeRows kEngineRows[] = {
    {"PNode", 10},
    {"PFont", 10},
    {"PIMap", 10},
    {"PObject", 61},
    {"PJoint", 61},
    {"PCurve", 83},
    {"PAniVec3", 10},
    {"PAniQuat", 10},
    {"PAnim", 10},
    {"PAniFloat", 10},
    {"PMesh", 81},
    {"PGroup", 77},
    {"PEntity", 74},
    {"PLevelEntities", 45},
    {"PEntityDefinition", 50},
    {"PTrackValuePtr", 10},
    {"PShape", 81},
    {"PLight", 95},
    {"PAmbientLight", 95},
    {"PDirectionalLight", 96},
    {"PPointLight", 97},
    {"PSpotLight", 101},
    {"PObjSwitch", 64},
    {"PObjLOD", 67},
    {"PAniClip", 20},
    {"PAniClipEvent", 51},
    {"PVec3Ptr", 10},
    {"PAniControllerBase", 64},
    {"PAniController", 80},
    {"PAClipMapper", 10},
    {"PAniClipBlender", 15},
    {"PAniChannel", 23},
    {"PQuatPtr", 10},
    {"PFloatPtr", 10},
    {"PCamera", 103},
    {"PCameraBlender", 67},
    {"PCharacter", 81},
    {"POCharRef", 85},
    {"PNodePtrArray", 10},
    {"PGlow", 103},
    {"PParticleEmitter", 171},
    {"PChildEmitterSet", 74},
    {"PParticleAnimation", 75},
    {"PAniPlayer", 108},
    {"PBehaviourPython", 64},
    {"PBehaviour", 62},
    {"PRouteEvent", 83},
    {"PDynamic", 70},
    {"POATrafficLine", 12},
    {"PTrafficWay", 70},
    {"PMotionPath", 66},
    {"PNurbsCurve", 83},
    {"PSettings", 318},
    {"PProfile", 10},
    {"PProfileCounter", 10},
    {"PProfileMaster", 11},
    {"PScreenGroup", 81},
    {"PScreenGroupRef", 18},
    {"PDNode", 43},
    {"PWPCurves", 45},
    {"PMainGroup", 10},
    {"PProxymitySensor", 71},
    {"PMaterial", 104},
    {"PSuperMaterial", 138},
    {"P3DText", 118},
    {"PTexture", 24},
    {"PRessourceMaster", 13},
    {"PFollowParentBehaviour", 64},
    {"PBoolPtr", 10},
    {"PWayPointBox", 61},
    {"PAniBool", 10},
    {"PImageShadow", 10},
    {"PATracksHandler", 10},
    {"PATrackAni", 10},
    {"PATrackClip", 10},
    {"PBillBoard", 63},
    {"PAniInt", 10},
    {"PAMapAniControl", 10},
    {"PValuePtr", 10},
    {"PIntPtr", 10},
    {"PCollisionMesh", 81},
    {"PMPathConstrain", 10},
    {"PMusicLocationBehaviour", 67},
    {"PSound3DNode", 99},
    {"PLayer", 81},
    {"PLayerRef", 18},
    {"PLevel", 42},
    {"PWorld", 13},
    {"PParticleField", 62},
    {"PRadialField", 66},
    {"PParticleForceField", 64},
    {"PCylinderField", 68},
    {"PParticleObjectForceField", 68},
    {"PGameStateBase", 86},
    {"PSharedCharacterBehaviour", 70},
    {"PSharedCharacter", 10},
    {"PBlendShapeDNode", 90},
    {"PCharInfoDNode", 92},
    {"PInitAction", 10},
    {"PInitActionPython", 10},
    {"PEffectBehaviour", 62},
    {"PWarpEffectBehaviour", 66},
    {"PEffectShape", 81},
    {"PLevelInfo", 27},
    {"PTransformCharRef", 66},
    {"PPlayerMaster", 45},
    {"PPlayer", 21},
    {"PObjectEmitter", 92},
    {"PSharedCharacterServer", 82},
    {"PTransformObject", 88},
    {"PScriptBehaviour", 66},
    {"PMenu", 78},
    {"PMenuItemSlider", 140},
    {"PMenuItem", 125},
    {"PMenuItemButton", 133},
    {"PMenuItemArrowButton", 141},
    {"PMenuHelper", 84},
    {"PMenuItemGridScroller", 146},
    {"PMenuItemRadio", 133},
    {"PMenuItemImage", 127},
    {"PMenuItemStyle", 84},
    {"PMenuItemSliderStyle", 85},
    {"PMenuItemIconStyle", 84},
    {"PMenuItemCharrefStyle", 84},
    {"PMenuItemSGStyle", 84},
    {"PMenuItemAttrEditor", 125},
    {"PMenuItemAttrEditorStyle", 88},
    {"PCursor", 82},
    {"PMenuCursor", 82},
    {"PAniRefPlayer", 113},
    {"PTrafficCharServer", 88},
    {"PDebugMaster", 13},
    {"PDebugGraph", 22},
    {"PWiiMoteGraph", 12},
    {"PReplayRecorder", 10},
    {"PReplayEditor", 80},
    {"PReplayPlayer", 77},
    {"PEventReplayRecorder", 10},
    {"PCollGroup", 10},
    {"PSpecialFXCharServer", 89},
    {"PSpecialFXTrigger", 74},
    {"PSpecialFXBehaviour", 64},
    {"PSound3DBehaviour", 75},
    {"PLevelScreens", 12},
    {"PLine", 10},
    {"PSound3DBehaviourData", 10},
    {"PProxyFullInstanceData", 15},
    {"PProxyGroup", 10},
    {"PRenderCharRefBehaviour", 64},
    {"PFullInstanceAniBehaviour", 70},
    {"PFullInstanceAniData", 22},
    {"PAudioMaster", 35},
    {"PVoiceInfo", 29},
    {"PRenderSettings", 64},
    {"PShadowBehaviour", 74},
    {"PSound2DBehaviour", 76},
    {"PLevelTraffic", 17},
    {"PSound2DBehaviourData", 10},
    {"PLevelCharacters", 11},
    {"PLevelLight", 11},
    {"PCameraMaster", 11},
    {"PTestMaster", 12},
    {"PAimConstraintBehaviour", 90},
    {"PInput", 11},
    {"PParticleMaster", 11},
    {"PStateMachine", 82},
    {"PState", 16},
    {"PBehaviourTriggerState", 18},
    {"PMusicPool", 1},
    {"PAudioStream", 109},
    {"PMPGameStateBase", 62},
    {"PSMPGameStateBase", 62},
    {"PShapePlane", 85},
    {"PEditorMaster", 47},
    {"PDebugCamera", 65},
    {"PAlarmTimer", 49},
    {"PGameTimer", 68},
    {"PGameModeManager", 70},
    {"PGameMode", 45},
    {"PMovieBehaviour", 78},
    {"PImageLayer", 17},
    {"PTimeSchedule", 51},
    {"PTimeScheduleManager", 68},
    {"PAttributeSetterRandomFloat", 72},
    {"PAttributeSetterRandomString", 70},
    {"PAttributeSetterFloat", 73},
    {"PAttributeSetterInt", 73},
    {"PMicrophoneController", 10},
    {"PAniMixer", 66},
    {"PRenderTarget", 62},
    {"PMirrorRenderTarget", 62},
    {"PCanvasRenderTarget", 62},
    {"PShadowMapRenderTarget", 62},
    {"PWidescreenLayoutOffset", 66},
    {"PShaderParam", 64},
    {"PBloom", 76},
    {"PShadow", 66},
    {"PFog", 68},
    {"IPxObject", 61},
    {"IPxShape", 81},
    {"IPxStateMachine", 82},
    {"IPxJoint", 62},
    {"PDecalProjector", 81},
    {"PLightAniHelper", 66},
    {"PAchievement", 68},
    {"PMeshCombine", 10},
    {"PCharInfoCategory", 50},
    {"PCementAttribute", 28},
    {"PCementEntityAttributes", 11},
};

TEST(ScriptCatalogTest, EveryEngineTypeHasItsCatalogRows) {
  // The 208 engine classes that have a Create function, plus PNode.
  ASSERT_EQ(std::size(kEngineRows), 209u);
  // Mismatches are collected into one text, so a single run names every type that differs, with
  // the actual count before the expected one.
  std::string wrong;
  int total = 0;
  for (int i = 0; i < int(std::size(kEngineRows)); ++i) {
    const TypeRows& type = kEngineRows[i];
    const int id = kEngineTypeList.IdOf(type.name);
    // Ids run on without gaps from firstId, so a type added in the middle shifts those after it
    // and needs its entry at the same place here.
    EXPECT_EQ(id, kEngineTypeList.firstId + i) << type.name;
    const PScriptMethodTable* table = PScriptBinding::GetTypeMethodTable(id);
    // A type without a table counts as 0 rows and shows up as a mismatch.
    const int rows = table != nullptr ? table->count : 0;
    total += rows;
    if (rows != type.rows) {
      wrong += std::string(type.name) + " " + std::to_string(rows) + "/" +
               std::to_string(type.rows) + "\n";
    }
  }
  EXPECT_EQ(wrong, "") << "type rows/catalog rows";
  // The sum over all 209 tables; it has to be updated together with any change to a row count
  // above.
  EXPECT_EQ(total, 11955);
}

// Deletes the nodes of the handles named (free nodes made by a test) and drops the names.
void DeleteHandles(const std::string& names) {
  // The same comma-separated text serves as the list here and as the operand of "del" below. Each
  // name must stand for a different node that nothing else owns, or a node would be deleted twice.
  PyObject* handles = Eval("[" + names + "]");
  ASSERT_NE(handles, nullptr);
  std::vector<PNode*> nodes;
  for (Py_ssize_t i = 0; i < PyList_Size(handles); ++i) {
    // The list item is a borrowed reference, and the node pointer is read while the handle still
    // exists.
    nodes.push_back(PScriptGetNode(PyList_GetItem(handles, i)));
  }
  // The list holds references to the handles, so it is released along with the names before any
  // node is deleted.
  Py_DECREF(handles);
  RunScript("del " + names + "\n");
  for (PNode* node : nodes) {
    delete node;
  }
}

TEST(ScriptCatalogTest, StateMachineRowsOwnTheirStates) {
  RunScript("h_m = CreatePStateMachine('m')\n");
  // AddState answers the index of the new state. Adding states selects none, so the current index
  // is still -1.
  EXPECT_EQ(EvalText("(h_m.AddState('a'), h_m.AddState('b'), h_m.GetStateIndex())"), "(0, 1, -1)");
  EXPECT_EQ(EvalText("(h_m.SetStateIndex(1), h_m.GetStateName(), h_m.GetState().IsActive())"),
            "(1, 'b', 1)");
  // -1 is a valid choice that leaves the machine without a current state: the name reads 'NULL',
  // the state None, and 'b' becomes the previous one.
  EXPECT_EQ(EvalText("(h_m.SetStateIndex(-1), h_m.GetStateIndex(), h_m.GetStateName(), "
                     "h_m.GetPreviousStateName(), h_m.GetState())"),
            "(1, -1, 'NULL', 'b', None)");
  // A state refers back to the machine that holds it.
  EXPECT_EQ(EvalText("h_m.GetStates().Get(0).GetStateMachine().Equals(h_m)"), "1");
  // The list handle is live; what it removes the machine deletes, current state included.
  EXPECT_EQ(EvalText("(h_m.SetStateIndex(0), h_m.GetStates().Remove(0), h_m.GetStateIndex(), "
                     "h_m.GetStates().GetSize(), h_m.GetStateName())"),
            "(1, 1, -1, 1, 'NULL')");
  // The machine itself is a node but not a state, so it is refused with -1 and the list keeps its
  // single entry.
  EXPECT_EQ(EvalText("(h_m.AddStateNode(h_m), h_m.GetStates().GetSize())"), "(-1, 1)");
  // Only the machine is named, because the state still in its list belongs to it.
  DeleteHandles("h_m");
}

TEST(ScriptCatalogTest, StoredValueRows) {
  RunScript(
      "h_t = CreatePGameTimer('t')\n"
      "h_s = CreatePTimeSchedule('s')\n"
      "h_c = CreatePChildEmitterSet('c')\n"
      "h_i = CreatePAttributeSetterInt('i')\n"
      "h_r = CreatePRenderSettings('r')\n"
      "h_r2 = CreatePRenderSettings('r2')\n");
  // A speed of 0 does not take effect: the setter answers 1, but the modifier reads 1.0.
  EXPECT_EQ(EvalText("(h_t.SetTimeSpeedModifier(0.0), h_t.GetTimeSpeedModifier())"), "(1, 1.0)");
  // The setter answers 1 and leaves the list empty, so its result says nothing about a change.
  EXPECT_EQ(EvalText("(h_s.GetTimeScheduleActions().GetSize(), h_s.SetTimeScheduleActions(7), "
                     "h_s.GetTimeScheduleActions().GetSize())"),
            "(0, 1, 0)");
  // Writing index 2 of an empty list grows it to 3 entries, with '' in those before it. Index -1
  // also answers 1 but changes nothing.
  EXPECT_EQ(EvalText("(h_c.SetEmitterNames(2, 'spark'), h_c.GetEmitterNames().GetSize(), "
                     "h_c.GetEmitterNames().Get(0), h_c.SetEmitterNames(-1, 'x'), "
                     "h_c.GetEmitterNames().GetSize())"),
            "(1, 3, '', 1, 3)");
  EXPECT_EQ(EvalText("(h_i.SetStartValue(0), h_i.SetEndValue(4), h_i.SetTargetName('box'), "
                     "h_i.GetStartValue(), h_i.GetEndValue(), h_i.GetTargetName())"),
            "(1, 1, 1, 0, 4, 'box')");
  // The random offset is one value of the class; the other pairs are fields of the node.
  EXPECT_EQ(EvalText("(h_r.SetRandomOffsetObjects(0.5), h_r2.GetRandomOffsetObjects(), "
                     "h_r.SetBloomFXThreshold(9), "
                     "h_r.GetBloomFXThreshold())"),
            "(1, 0.5, 1, 9)");
  // The value is shared by the whole class and survives the deletion of both nodes, so it is set
  // back for the tests that follow.
  RunScript("h_r.SetRandomOffsetObjects(0.0)\n");
  DeleteHandles("h_t, h_s, h_c, h_i, h_r, h_r2");
}

// An index outside a list answers None (logged), never what lies beyond the list.
TEST(ScriptCatalogTest, IndexesOutsideTheirListsAnswerNone) {
  // A new blender has no clips, so even index 0 is outside its list. The machine gets one state,
  // which makes 0 its only valid index.
  RunScript(
      "h_b = CreatePAniClipBlender('b')\n"
      "h_m = CreatePStateMachine('m')\n"
      "h_m.AddState('a')\n");
  // For the machine, 1 and -1 are the nearest wrong indexes on either side of 0.
  for (const char* call : {"h_b.GetAniClip(0)", "h_b.GetAniClip(-1)", "h_b.GetAniChannel(3)",
                           "h_m.GetStates().Get(1)", "h_m.GetStates().Get(-1)"}) {
    EXPECT_EQ(EvalText(call), "None") << call;
  }
  // Removing outside the list answers 1 like a real removal; the size shows that the state is
  // still there.
  EXPECT_EQ(EvalText("(h_m.GetStates().Remove(4), h_m.GetStates().GetSize())"), "(1, 1)");
  DeleteHandles("h_b, h_m");
}

TEST(ScriptCatalogTest, GetDirectionFillsOnlyAVec3) {
  RunScript(
      "h_l = CreatePDirectionalLight('sun')\n"
      "h_v = Vec3(9.0, 9.0, 9.0)\n");
  // GetDirection writes into the vector passed to it, unlike methods that take a copy of a value.
  // The nines only mark the vector, so a change in them shows that it was filled.
  EXPECT_EQ(EvalText("(h_l.GetDirection(h_v), (h_v.x, h_v.y, h_v.z) != (9.0, 9.0, 9.0))"),
            "(1, True)");
  // Four-float values are refused here, although SetPosition takes a Color as three floats: this
  // argument is written to, not just read. A node and a number fail as well.
  for (const char* other : {"Color(1.0, 1.0, 1.0, 1.0)", "Vec4(0.0, 0.0, 0.0, 1.0)", "h_l", "3"}) {
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(ErrorOf("h_l.GetDirection(" + std::string(other) + ")").rfind("TypeError: ", 0), 0u)
        << other;
  }
  EXPECT_NE(ErrorOf("h_l.GetDirection()"), "");
  // The vector is a plain value with no node behind it, so it is dropped here and not through
  // DeleteHandles.
  RunScript("del h_v\n");
  DeleteHandles("h_l");
}

// Every class function of the module makes a fresh node; every getter of its table (a name
// starting with "Get" or "Is") is called on it. Getters that need arguments refuse the empty
// call with a TypeError; nothing else may fail. The nodes are deleted afterwards.
TEST(ScriptCatalogTest, EveryGetterOfEveryTypeAnswersOnAFreshNode) {
  // RunScript answers 1 when the whole walk ran to its end. An unknown method reads as None, so
  // the test on GetName passes over a type whose table lacks that row. Only calls that returned
  // are counted, and a TypeError is taken as a getter asking for arguments.
  ASSERT_EQ(RunScript("import torva\n"
                      "walk_nodes, walk_calls, walk_errors = [], 0, []\n"
                      "for _name in sorted(dir(torva)):\n"
                      "    if not _name.startswith('Create') or _name.endswith('Type'):\n"
                      "        continue\n"
                      "    _node = getattr(torva, _name)('walk')\n"
                      "    if _node is None or _node.GetName is None:\n"
                      "        continue\n"
                      "    walk_nodes.append(_node)\n"
                      "    for _method in _node.__methods__:\n"
                      "        if not (_method.startswith('Get') or _method.startswith('Is')):\n"
                      "            continue\n"
                      "        try:\n"
                      "            getattr(_node, _method)()\n"
                      "            walk_calls += 1\n"
                      "        except TypeError:\n"
                      "            pass\n"
                      "        except Exception as _error:\n"
                      "            walk_errors.append('%s.%s: %r' % (_name, _method, _error))\n"),
            1);
  // Comparing the list as text makes a failure print the function, the method and the exception of
  // each bad getter.
  EXPECT_EQ(EvalText("walk_errors"), "[]");
  // These lower limits keep the test from passing when the walk found hardly any nodes or had most
  // of its calls refused; exact counts would need changing with every new row.
  EXPECT_GT(EvalInt("len(walk_nodes)"), 200);
  EXPECT_GT(EvalInt("walk_calls"), 5000);
  PyObject* nodes = Eval("walk_nodes");
  ASSERT_NE(nodes, nullptr);
  std::vector<PNode*> made;
  for (Py_ssize_t i = 0; i < PyList_Size(nodes); ++i) {
    // The pointers are gathered before the handles go, since nothing else in the test refers to
    // these nodes.
    made.push_back(PScriptGetNode(PyList_GetItem(nodes, i)));
  }
  Py_DECREF(nodes);
  // _node still holds a handle on the last node visited, so the loop variables are dropped with
  // the lists. Python removes _error by itself at the end of its except block.
  RunScript("del walk_nodes, walk_calls, walk_errors, _node, _name, _method\n");
  // By now the script names for the nodes are gone, so no later script can reach a deleted node
  // through them.
  for (PNode* node : made) {
    delete node;
  }
}

}  // namespace
