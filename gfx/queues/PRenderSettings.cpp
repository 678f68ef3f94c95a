#include "gfx/queues/PRenderSettings.h"

#include "engine/PNodeDescription.h"

namespace {

float RandomOffset(PRenderSettings&) { return PRenderSettings::GetRandomOffsetObjects(); }
void SetRandomOffset(PRenderSettings&, float value) {
  PRenderSettings::SetRandomOffsetObjects(value);
}

}  // namespace

#define PRS_BOOL(Member, Name) Attr::Bool<&PRenderSettings::Member, &PRenderSettings::Member>(Name)
#define PRS_INT(Member, Name) Attr::Int<&PRenderSettings::Member, &PRenderSettings::Member>(Name)

PNODE_DESCRIPTION(PRenderSettings) {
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
      Attr::Property<ATTRTYPE_FLOAT, "RandomOffsetObjects", &RandomOffset, &SetRandomOffset>(),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "RenderSettings",
      .rows = kRows,
      .chain = kChainEnd,
      .block = PBlockForm::kNone,
  };
};
PNODE_DEFINE(PRenderSettings);
