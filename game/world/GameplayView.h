#pragma once
#include "core/PString.h"
#include "core/PVector.h"

class PActionItem;
class PBehaviour;
class PCursor;
class PDNode;
class PDrop;
class PGroup;
class PItem;
class PLevelPhysics;
class POCharRef;
class PPxActor;

// What the place-items gameplay asks of the gameplay cursor, the gameplay camera, the UFO and
// the scene: one place for every such question, so the loop reads as the loop. Main thread.
namespace gameplayview {

// The cursor's ground point ((0, 0, 0) without a cursor), whether it shows, its half size.
PVec3 CursorPosition(PCursor* cursor);
bool IsCursorVisible(PCursor* cursor);
float CursorHalfSize(PCursor* cursor);
// The orientation held items take: the camera's yaw about the vertical axis.
float CursorYaw(PCursor* cursor, PBehaviour* camera);
// Everything the cursor faded out fades back in; its picking again; its icon.
void FadeAllBackIn(PCursor* cursor);
void UpdatePicking(PCursor* cursor);
void SetIconState(PCursor* cursor, bool valid, PItem* item);

// The camera's update at once (no time passes, forced).
void UpdateCameraNow(PBehaviour* camera);
// The char ref of the first of the camera's barriers whose name begins with the prefix.
POCharRef* FindBarrierCharRef(PBehaviour* camera, const char* prefix);
// The camera back at its start; the camera taking over the view of the current camera.
void ResetCamera(PBehaviour* camera);
void TakeOverCurrentCamera(PBehaviour* camera);
// A target building's highlight (1 full).
void SetBuildingHighlight(PDNode* building, float value);
// The current camera's look-at point.
PVec3 CameraTargetPoint();

// The UFO's item connection point and its body's position (false without a UFO).
bool UFOConnectionPoint(PVec3& out);
bool UFOBodyPosition(PVec3& out);

// The shapes of the layer's characters on "...fadeIn" materials that do not draw blended are
// hidden.
void HideFadeInShapes(PGroup* layer);
// The physics actor a drop lies with.
PPxActor* DropActor(PDrop* drop);
// The usable item of groups 5 and 11 nearest to the point in a capsule of radius r (half
// height 10 r) around it, under the scene lock; null when none.
PActionItem* NearestItemAround(PLevelPhysics* physics, const PVec3& at, float r);
// The first usable item a sphere of radius 3 meets from the touch point down to the ground.
PActionItem* SweepForItem(PLevelPhysics* physics);

// A text of the texts ("" when missing), and one filled with an argument at its "%s".
const char* TextOf(const char* key);
PString FormatText(const char* key, const char* argument);

}  // namespace gameplayview
