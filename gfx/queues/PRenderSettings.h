#pragma once
#include "engine/PNode.h"

// The board of switches a level keeps under the name "RenderSettings": parts of the level
// render on or off, debug displays and the bloom composite. Every value is served by
// attribute name; the node has no binary block and lists no attributes.
class PRenderSettings : public PNode {
  PNODE_CLASS(PRenderSettings, PNode)

 public:
  PRenderSettings() = default;
  ~PRenderSettings() override = default;

  // One value shared by every render-settings node.
  static float GetRandomOffsetObjects() { return s_randomOffsetObjects; }
  static void SetRandomOffsetObjects(float value) { s_randomOffsetObjects = value; }

  int showCharRoughBoxes = 0;
  int showCharRefNames = 0;
  int showProxymitySensors = 0;
  int showGrindCurves = 0;
  int showCharacterGrindCurves = 0;
  int show3DSoundNames = 0;
  int showWalkability = 0;
  int showScreenFrame = 0;
  int showHelpTexts = 0;
  int showBloomFXBaseTexture = 0;
  int bloomFXActive = 1;
  int bloomFXThreshold = 240;
  float fedFilterFactor = 0.0f;
  int renderWorld = 1;
  int renderWorldDecals = 1;
  int renderWorldDetails = 1;
  int renderWorldAlpha = 1;
  int renderWorldCollision = 0;
  int render2D = 1;
  int renderWireframe = 0;
  int renderFrustum = 0;
  int renderOctree = 0;
  int showSpecialFXCharacterBBoxes = 0;
  int showTextGroups = 0;
  int repeatTextForTesting = 0;
  int renderOnlyRenderPriority = -1;
  // The lens-flare screen blend the glows leave for the frame (0 when none is seen).
  float lensFlare = 0.0f;

 private:
  static inline float s_randomOffsetObjects = 0.0f;
};
