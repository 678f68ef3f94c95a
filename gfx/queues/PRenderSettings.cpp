/*
 * Describes PRenderSettings to the node system, so that its debug and display switches can be
 * reached by name as well as through the C++ fields. One constant table lists each setting twice:
 * as an attribute row under its plain name, and as a pair of script functions with Get and Set in
 * front of that name. The rows refer straight to the fields, apart from the random offset, which
 * goes through two small adapter functions. The class description then points to the table, and
 * the closing macro uses that description for the class.
 */
#include "gfx/queues/PRenderSettings.h"

#include "engine/PNodeDescription.h"

namespace {

// The rows expect an accessor that takes the settings object, but this value is read through a
// static function, so the object is ignored. Whichever PRenderSettings a caller goes through, the
// same function answers.
float RandomOffset(PRenderSettings&) { return PRenderSettings::GetRandomOffsetObjects(); }
// The writing side, with the same unused object parameter. The attribute row and the script action
// both use it, so a change made either way ends in the same static setter.
void SetRandomOffset(PRenderSettings&, float value) {
  PRenderSettings::SetRandomOffsetObjects(value);
}

}  // namespace

// The member is given twice because the row takes one argument for reading and one for writing, as
// the random offset row shows with its two functions; for a plain field both are the field itself.
// The name is a separate string that the compiler does not check against the member, so a mismatch
// would go unnoticed.
#define PRS_BOOL(Member, Name) Attr::Bool<&PRenderSettings::Member, &PRenderSettings::Member>(Name)
// The same for whole numbers. The macro must match the type of the field, so a field changed from
// a switch to a number needs its row changed as well.
#define PRS_INT(Member, Name) Attr::Int<&PRenderSettings::Member, &PRenderSettings::Member>(Name)

PNODE_DESCRIPTION(PRenderSettings) {
  // A new setting needs three rows to be complete here: the attribute, the script getter and the
  // script setter. For showTextGroups these are ShowTextGroups, GetShowTextGroups and
  // SetShowTextGroups. The attribute rows come first and the script rows follow in an order of
  // their own, so look a setting up by its field and not by its position. The strings are the
  // names seen from outside, so renaming one affects whoever uses it, while renaming a field only
  // touches this code.
  static constexpr PClassRow kRows[] = {
      PRS_BOOL(renderWireframe, "RenderWireframe"),
      PRS_BOOL(showTextGroups, "ShowTextGroups"),
      PRS_INT(repeatTextForTesting, "RepeatTextForTesting"),
      PRS_INT(renderOnlyRenderPriority, "RenderOnlyRenderPriority"),
      PRS_BOOL(showCharRoughBoxes, "ShowCharRoughBoxes"),
      PRS_BOOL(showCharRefNames, "ShowCharRefNames"),
      PRS_BOOL(showGrindCurves, "ShowGrindCurves"),
      PRS_BOOL(show3DSoundNames, "Show3DSoundNames"),
      PRS_BOOL(showProxymitySensors, "ShowProxymitySensors"),
      PRS_BOOL(showCharacterGrindCurves, "ShowCharacterGrindCurves"),
      PRS_BOOL(showScreenFrame, "ShowScreenFrame"),
      PRS_BOOL(showHelpTexts, "ShowHelpTexts"),
      PRS_BOOL(renderOctree, "RenderOctree"),
      PRS_BOOL(renderWorld, "RenderWorld"),
      PRS_BOOL(renderWorldAlpha, "RenderWorldAlpha"),
      PRS_BOOL(renderWorldCollision, "RenderWorldCollision"),
      PRS_BOOL(showWalkability, "ShowWalkability"),
      PRS_BOOL(renderWorldDecals, "RenderWorldDecals"),
      PRS_BOOL(renderWorldDetails, "RenderWorldDetails"),
      PRS_BOOL(render2D, "Render2D"),
      PRS_BOOL(showBloomFXBaseTexture, "ShowBloomFXBaseTexture"),
      PRS_BOOL(showSpecialFXCharacterBBoxes, "ShowSpecialFXCharacterBBoxes"),
      PRS_BOOL(bloomFXActive, "BloomFXActive"),
      PRS_BOOL(renderFrustum, "RenderFrustum"),
      PRS_INT(bloomFXThreshold, "BloomFXThreshold"),
      Attr::Float<&PRenderSettings::fedFilterFactor, &PRenderSettings::fedFilterFactor>(
          "FedFilterFactor"),
      Attr::Float<&RandomOffset, &SetRandomOffset>("RandomOffsetObjects"),
      Script::FieldGet<&PRenderSettings::showTextGroups>("GetShowTextGroups"),
      Script::FieldSet<&PRenderSettings::showTextGroups>("SetShowTextGroups"),
      Script::FieldGet<&PRenderSettings::repeatTextForTesting>("GetRepeatTextForTesting"),
      Script::FieldSet<&PRenderSettings::repeatTextForTesting>("SetRepeatTextForTesting"),
      Script::FieldGet<&PRenderSettings::showCharRefNames>("GetShowCharRefNames"),
      Script::FieldSet<&PRenderSettings::showCharRefNames>("SetShowCharRefNames"),
      Script::FieldGet<&PRenderSettings::show3DSoundNames>("GetShow3DSoundNames"),
      Script::FieldSet<&PRenderSettings::show3DSoundNames>("SetShow3DSoundNames"),
      Script::FieldGet<&PRenderSettings::showProxymitySensors>("GetShowProxymitySensors"),
      Script::FieldSet<&PRenderSettings::showProxymitySensors>("SetShowProxymitySensors"),
      Script::FieldGet<&PRenderSettings::showCharRoughBoxes>("GetShowCharRoughBoxes"),
      Script::FieldSet<&PRenderSettings::showCharRoughBoxes>("SetShowCharRoughBoxes"),
      Script::FieldGet<&PRenderSettings::showSpecialFXCharacterBBoxes>(
          "GetShowSpecialFXCharacterBBoxes"),
      Script::FieldSet<&PRenderSettings::showSpecialFXCharacterBBoxes>(
          "SetShowSpecialFXCharacterBBoxes"),
      Script::FieldGet<&PRenderSettings::showGrindCurves>("GetShowGrindCurves"),
      Script::FieldSet<&PRenderSettings::showGrindCurves>("SetShowGrindCurves"),
      Script::FieldGet<&PRenderSettings::showCharacterGrindCurves>("GetShowCharacterGrindCurves"),
      Script::FieldSet<&PRenderSettings::showCharacterGrindCurves>("SetShowCharacterGrindCurves"),
      Script::FieldGet<&PRenderSettings::showWalkability>("GetShowWalkability"),
      Script::FieldSet<&PRenderSettings::showWalkability>("SetShowWalkability"),
      Script::FieldGet<&PRenderSettings::showScreenFrame>("GetShowScreenFrame"),
      Script::FieldSet<&PRenderSettings::showScreenFrame>("SetShowScreenFrame"),
      Script::FieldGet<&PRenderSettings::renderOctree>("GetRenderOctree"),
      Script::FieldSet<&PRenderSettings::renderOctree>("SetRenderOctree"),
      Script::FieldGet<&PRenderSettings::renderWorld>("GetRenderWorld"),
      Script::FieldSet<&PRenderSettings::renderWorld>("SetRenderWorld"),
      Script::FieldGet<&PRenderSettings::renderWorldAlpha>("GetRenderWorldAlpha"),
      Script::FieldSet<&PRenderSettings::renderWorldAlpha>("SetRenderWorldAlpha"),
      Script::FieldGet<&PRenderSettings::renderWorldCollision>("GetRenderWorldCollision"),
      Script::FieldSet<&PRenderSettings::renderWorldCollision>("SetRenderWorldCollision"),
      Script::FieldGet<&PRenderSettings::renderWorldDetails>("GetRenderWorldDetails"),
      Script::FieldSet<&PRenderSettings::renderWorldDetails>("SetRenderWorldDetails"),
      Script::FieldGet<&PRenderSettings::renderWorldDecals>("GetRenderWorldDecals"),
      Script::FieldSet<&PRenderSettings::renderWorldDecals>("SetRenderWorldDecals"),
      Script::FieldGet<&PRenderSettings::render2D>("GetRender2D"),
      Script::FieldSet<&PRenderSettings::render2D>("SetRender2D"),
      Script::FieldGet<&PRenderSettings::bloomFXActive>("GetBloomFXActive"),
      Script::FieldSet<&PRenderSettings::bloomFXActive>("SetBloomFXActive"),
      Script::FieldGet<&PRenderSettings::showBloomFXBaseTexture>("GetShowBloomFXBaseTexture"),
      Script::FieldSet<&PRenderSettings::showBloomFXBaseTexture>("SetShowBloomFXBaseTexture"),
      Script::FieldGet<&PRenderSettings::bloomFXThreshold>("GetBloomFXThreshold"),
      Script::FieldSet<&PRenderSettings::bloomFXThreshold>("SetBloomFXThreshold"),
      Script::FieldGet<&PRenderSettings::renderOnlyRenderPriority>("GetRenderOnlyRenderPriority"),
      Script::FieldSet<&PRenderSettings::renderOnlyRenderPriority>("SetRenderOnlyRenderPriority"),
      Script::FieldGet<&PRenderSettings::fedFilterFactor>("GetFedFilterFactor"),
      Script::FieldSet<&PRenderSettings::fedFilterFactor>("SetFedFilterFactor"),
      Script::FieldGet<&PRenderSettings::renderWireframe>("GetRenderWireframe"),
      Script::FieldSet<&PRenderSettings::renderWireframe>("SetRenderWireframe"),
      Script::FieldGet<&PRenderSettings::showHelpTexts>("GetShowHelpTexts"),
      Script::FieldSet<&PRenderSettings::showHelpTexts>("SetShowHelpTexts"),
      Script::Method<&RandomOffset>("GetRandomOffsetObjects"),
      Script::Action<&SetRandomOffset>("SetRandomOffsetObjects"),
      Script::FieldGet<&PRenderSettings::renderFrustum>("GetRenderFrustum"),
      Script::FieldSet<&PRenderSettings::renderFrustum>("SetRenderFrustum"),
  };
  // Has to follow kRows, which it refers to. Designated initialisers must keep the order in which
  // PClassDescription declares its fields, so a field added here must go in its proper place.
  static constexpr PClassDescription kDescription{
      .typeName = "RenderSettings",
      .rows = kRows,
      .chain = kChainEnd,
      .block = PBlockForm::kNone,
  };
};
PNODE_DEFINE(PRenderSettings);
