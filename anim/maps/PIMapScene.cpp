// The input maps of lights, cameras, glows and behaviours.
#include "anim/PIMapRows.h"
#include "anim/maps/PIMapEngine.h"
#include "anim/play/PAniPlayer.h"
#include "anim/play/PBlendShapeDNode.h"
#include "anim/play/PDynamic.h"
#include "engine/PStateMachine.h"
#include "engine/replay/PReplayPlayer.h"
#include "engine/script/PScriptBehaviour.h"
#include "gfx/camera/PCamera.h"
#include "gfx/camera/PCameraMaster.h"
#include "gfx/camera/PLevelLight.h"
#include "gfx/camera/PLight.h"
#include "gfx/particles/PParticleField.h"
#include "scene/curves/PMotionPath.h"
#include "scene/render/PGlow.h"
#include "scene/setters/PAttributeSetterFloat.h"
#include "scene/setters/PAttributeSetterInt.h"
#include "scene/setters/PAttributeSetterRandomFloat.h"

using namespace pimap;

// Each description pairs a map class with a type name, which is the class name without its leading
// P. Both are typed by hand and the compiler does not compare them, so a rename has to be made
// with care on both sides. A description does not imply a table: the ambient, directional and
// point light maps and PIMapAttributeSetterRandomString have no rows below.
PIMAP_DESCRIBE(PIMapLight, "IMapLight");
PIMAP_DESCRIBE(PIMapAmbientLight, "IMapAmbientLight");
PIMAP_DESCRIBE(PIMapDirectionalLight, "IMapDirectionalLight");
PIMAP_DESCRIBE(PIMapPointLight, "IMapPointLight");
PIMAP_DESCRIBE(PIMapSpotLight, "IMapSpotLight");
PIMAP_DESCRIBE(PIMapLightAniHelper, "IMapLightAniHelper");
PIMAP_DESCRIBE(PIMapGlow, "IMapGlow");
PIMAP_DESCRIBE(PIMapCamera, "IMapCamera");
PIMAP_DESCRIBE(PIMapCameraBlender, "IMapCameraBlender");
PIMAP_DESCRIBE(PIMapStateMachine, "IMapStateMachine");
PIMAP_DESCRIBE(PIMapScriptBehaviour, "IMapScriptBehaviour");
PIMAP_DESCRIBE(PIMapAniPlayer, "IMapAniPlayer");
PIMAP_DESCRIBE(PIMapReplayPlayer, "IMapReplayPlayer");
PIMAP_DESCRIBE(PIMapDynamic, "IMapDynamic");
PIMAP_DESCRIBE(PIMapBlendShapeDNode, "IMapBlendShapeDNode");
PIMAP_DESCRIBE(PIMapMotionPath, "IMapMotionPath");
PIMAP_DESCRIBE(PIMapCylinderField, "IMapCylinderField");
PIMAP_DESCRIBE(PIMapRadialField, "IMapRadialField");
PIMAP_DESCRIBE(PIMapAttributeSetterInt, "IMapAttributeSetterInt");
PIMAP_DESCRIBE(PIMapAttributeSetterFloat, "IMapAttributeSetterFloat");
PIMAP_DESCRIBE(PIMapAttributeSetterRandomFloat, "IMapAttributeSetterRandomFloat");
PIMAP_DESCRIBE(PIMapAttributeSetterRandomString, "IMapAttributeSetterRandomString");

// ---- lights ----

const PIMapRow PIMapLight::kRows[] = {
    Float<PLight, &PLight::SetIntensity>("Intensity"),
    Colour<PLight, &PLight::SetColor>("Color"),
    Float<PLight, &PLight::SetRange>("Range"),
    // Stored, then the light lists; stored, then the colour.
    Bool<PLight, &PLight::SetCastsShadows>("CastsShadows"),
    Bool<PLight, &PLight::SetEmitDiffuse>("EmitDiffuse"),
    Bool<PLight, &PLight::SetEmitSpecular>("EmitSpecular"),
};
// The second argument is the class whose setters the rows above name, and the two have to agree.
// Unlike PIMAP_DESCRIBE, this macro is written without a semicolon.
PIMAP_ROWS_DEFINE(PIMapLight, PLight)

const PIMapRow PIMapSpotLight::kRows[] = {
    Float<PSpotLight, &PSpotLight::SetConeAngle>("ConeAngle"),
    Float<PSpotLight, &PSpotLight::SetPenumbraAngle>("PenumbraAngle"),
};
// The table holds just the two angles set through PSpotLight. Rows that go through PLight setters,
// such as Intensity and Range, stand in PIMapLight's table.
PIMAP_ROWS_DEFINE(PIMapSpotLight, PSpotLight)

const PIMapRow PIMapLightAniHelper::kRows[] = {
    Float<PLightAniHelper, &PLightAniHelper::SetIntensity>("Intensity"),
};
// Intensity here reaches the helper's own setter, not PLight::SetIntensity, although both tables
// use the same row name.
PIMAP_ROWS_DEFINE(PIMapLightAniHelper, PLightAniHelper)

const PIMapRow PIMapGlow::kRows[] = {
    Float<PGlow, &PGlow::SetZDistance>("ZDistance"),
    Float<PGlow, &PGlow::SetViewAngleX>("ViewAngleX"),
    Float<PGlow, &PGlow::SetViewAngleY>("ViewAngleY"),
    Float<PGlow, &PGlow::SetScreenSize>("ScreenSize"),
    Bool<PGlow, &PGlow::SetCheckVisibility>("CheckVisibility"),
    Bool<PGlow, &PGlow::SetLensFlares>("LensFlares"),
    Float<PGlow, &PGlow::SetLensFlareScreenBlendStrength>("LensFlareScreenBlendStrength"),
    Bool<PGlow, &PGlow::SetDiffuseIsAlpha>("DiffuseIsAlpha"),
};
// The row helper has to fit the setter it wraps: Bool for the three switches, Float for the other
// five values.
PIMAP_ROWS_DEFINE(PIMapGlow, PGlow)

// ---- cameras ----

const PIMapRow PIMapCamera::kRows[] = {
    Float<PCamera, &PCamera::SetFocalLength>("focalLength"),
    Bool<PCamera, &PCamera::SetIsCurrent>("IsCurrent"),
    Bool<PCamera, &PCamera::SetUseFrameFilterTexture>("UseFrameFilterTexture"),
    Float<PCamera, &PCamera::SetMotionBlur>("MotionBlur"),
    Bool<PCamera, &PCamera::SetDepthOfField>("DepthOfField"),
    Float<PCamera, &PCamera::SetFocalDistance>("FocalDistance"),
    Float<PCamera, &PCamera::SetFocalRange>("FocalRange"),
    Float<PCamera, &PCamera::SetFocalFrameBlur>("FocalFrameBlur"),
    Float<PCamera, &PCamera::SetFocalDepthBlur>("FocalDepthBlur"),
    Colour<PCamera, &PCamera::SetBackgroundColor>("BackgroundColor"),
};
// The focalLength row begins with a lower-case letter, unlike the others in this table. Row names
// are plain strings, so a changed spelling still compiles and shows up only when a map looks for
// its row.
PIMAP_ROWS_DEFINE(PIMapCamera, PCamera)

const PIMapRow PIMapCameraBlender::kRows[] = {
    Float<PCameraBlender, &PCameraBlender::SetSpeed>("Speed"),
};
PIMAP_ROWS_DEFINE(PIMapCameraBlender, PCameraBlender)

// ---- behaviours ----

const PIMapRow PIMapStateMachine::kRows[] = {
    Int<PStateMachine, &PStateMachine::SetStateIndex>("StateIndex"),
};
// The state is chosen by a whole number, so the row is an Int row and hands the setter an index,
// not a fraction between two states.
PIMAP_ROWS_DEFINE(PIMapStateMachine, PStateMachine)

const PIMapRow PIMapScriptBehaviour::kRows[] = {
    Int<PScriptBehaviour, &PScriptBehaviour::SetIntValue1>("IntValue1"),
};
PIMAP_ROWS_DEFINE(PIMapScriptBehaviour, PScriptBehaviour)

const PIMapRow PIMapAniPlayer::kRows[] = {
    Bool<PAniPlayer, &PAniPlayer::SetPingPong>("PingPong"),
    Bool<PAniPlayer, &PAniPlayer::SetPlay>("Play"),
    Bool<PAniPlayer, &PAniPlayer::SetPlayForward>("PlayForward"),
    Bool<PAniPlayer, &PAniPlayer::SetLoop>("Loop"),
    Bool<PAniPlayer, &PAniPlayer::SetPause>("Pause"),
    Float<PAniPlayer, &PAniPlayer::SetTime>("Time"),
    Float<PAniPlayer, &PAniPlayer::SetFramesPerSecond>("FramesPerSecond"),
    Float<PAniPlayer, &PAniPlayer::SetStartTime>("StartTime"),
    Float<PAniPlayer, &PAniPlayer::SetEndTime>("EndTime"),
    Int<PAniPlayer, &PAniPlayer::SetClip>("Clip"),
    Float<PAniPlayer, &PAniPlayer::SetWeightMultipleClips>("WeightMultipleClips"),
    Int<PAniPlayer, &PAniPlayer::SetBlendClip>("BlendClip"),
    Float<PAniPlayer, &PAniPlayer::SetBlendWeight>("BlendWeight"),
    Bool<PAniPlayer, &PAniPlayer::SetLevelTimeTriggered>("LevelTimeTriggered"),
    Bool<PAniPlayer, &PAniPlayer::SetMoveAlways>("MoveAlways"),
};
// These rows call the same setters a script does, with their side effects. Time keeps the old time
// as the previous one, so clip events between the two can still fire; Clip and FramesPerSecond
// derive the playing speed again; Play switches the behaviour's active state. The sign of
// WeightMultipleClips picks the path in PAniPlayer::Evaluate.
PIMAP_ROWS_DEFINE(PIMapAniPlayer, PAniPlayer)

const PIMapRow PIMapReplayPlayer::kRows[] = {
    Bool<PReplayPlayer, &PReplayPlayer::SetPlay>("Play"),
    Bool<PReplayPlayer, &PReplayPlayer::SetPause>("Pause"),
    Bool<PReplayPlayer, &PReplayPlayer::SetLoop>("Loop"),
    Float<PReplayPlayer, &PReplayPlayer::SetTime>("Time"),
    Float<PReplayPlayer, &PReplayPlayer::SetStartTime>("StartTime"),
    Float<PReplayPlayer, &PReplayPlayer::SetEndTime>("EndTime"),
};
// The six names also occur in PIMapAniPlayer's table, but here they drive PReplayPlayer. A change
// to one table does not carry over to the other.
PIMAP_ROWS_DEFINE(PIMapReplayPlayer, PReplayPlayer)

const PIMapRow PIMapDynamic::kRows[] = {
    Float<PDynamic, &PDynamic::SetWeight>("Weight"),
    Float<PDynamic, &PDynamic::SetGoalWeight>("GoalWeight"),
    Float<PDynamic, &PDynamic::SetGravity>("Gravity"),
    Float<PDynamic, &PDynamic::SetAngleLimit>("AngleLimit"),
};
PIMAP_ROWS_DEFINE(PIMapDynamic, PDynamic)

namespace {

// Writes one blend shape weight. The index is a template argument because a row stores a plain
// function pointer taking only target and value, so each weight needs a function of its own.
template <int I>
void WriteBlendWeight(PNode& target, PValuePtr& value) {
  // The cast is unchecked: the target must be a PBlendShapeDNode, which holds as long as this
  // writer is used only in that class's table.
  static_cast<PBlendShapeDNode&>(target).SetWeight(I, value.GetFloat());
}

// Written out by hand in the same form as the blend weight writer, with the same precondition: the
// target has to be a PMotionPath.
void WriteuValue(PNode& target, PValuePtr& value) {
  // The value is passed on as it comes, with no clamping or wrapping here.
  static_cast<PMotionPath&>(target).SetuValue(value.GetFloat());
}

}  // namespace

// Row names count from 1 and setter indices from 0, so Weight1 writes index 0 and Weight6 writes
// index 5. A further weight needs both a new name and the template argument one below its number.
const PIMapRow PIMapBlendShapeDNode::kRows[] = {
    {"Weight1", &WriteBlendWeight<0>}, {"Weight2", &WriteBlendWeight<1>},
    {"Weight3", &WriteBlendWeight<2>}, {"Weight4", &WriteBlendWeight<3>},
    {"Weight5", &WriteBlendWeight<4>}, {"Weight6", &WriteBlendWeight<5>},
};
PIMAP_ROWS_DEFINE(PIMapBlendShapeDNode, PBlendShapeDNode)

const PIMapRow PIMapMotionPath::kRows[] = {{"uValue", &WriteuValue}};
PIMAP_ROWS_DEFINE(PIMapMotionPath, PMotionPath)

const PIMapRow PIMapCylinderField::kRows[] = {
    Float<PCylinderField, &PCylinderField::SetRadialForce>("RadialForce"),
    Float<PCylinderField, &PCylinderField::SetAxialForce>("AxialForce"),
    Float<PCylinderField, &PCylinderField::SetCircumferenceForce>("CircumferenceForce"),
};
PIMAP_ROWS_DEFINE(PIMapCylinderField, PCylinderField)

const PIMapRow PIMapRadialField::kRows[] = {
    Float<PRadialField, &PRadialField::SetGravity>("Gravity"),
};
// PIMapDynamic has a Gravity row too; this one sets the gravity of a PRadialField and is
// independent of it.
PIMAP_ROWS_DEFINE(PIMapRadialField, PRadialField)

const PIMapRow PIMapAttributeSetterInt::kRows[] = {
    Int<PAttributeSetterInt, &PAttributeSetterInt::SetStartValue>("StartValue"),
    Int<PAttributeSetterInt, &PAttributeSetterInt::SetEndValue>("EndValue"),
};
// StartValue and EndValue are Int rows here and Float rows in the next table. The names are the
// same, but the value kind follows the setter class, so rows cannot be copied between the two
// unchanged.
PIMAP_ROWS_DEFINE(PIMapAttributeSetterInt, PAttributeSetterInt)

const PIMapRow PIMapAttributeSetterFloat::kRows[] = {
    Float<PAttributeSetterFloat, &PAttributeSetterFloat::SetStartValue>("StartValue"),
    Float<PAttributeSetterFloat, &PAttributeSetterFloat::SetEndValue>("EndValue"),
};
PIMAP_ROWS_DEFINE(PIMapAttributeSetterFloat, PAttributeSetterFloat)

const PIMapRow PIMapAttributeSetterRandomFloat::kRows[] = {
    Float<PAttributeSetterRandomFloat, &PAttributeSetterRandomFloat::SetMin>("Min"),
    Float<PAttributeSetterRandomFloat, &PAttributeSetterRandomFloat::SetMax>("Max"),
};
// Min and Max are written one at a time, so while both are animated the setter can briefly hold a
// new Min beside an old Max.
PIMAP_ROWS_DEFINE(PIMapAttributeSetterRandomFloat, PAttributeSetterRandomFloat)
