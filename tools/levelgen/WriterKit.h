#pragma once
// The pieces of the level writer that the writers of single levels build with: lit models of
// boxes and globes with their clips and companions, packed menus, layers and the screen
// layer's shared characters. Each writes under a data root or level folder (ending in "/").
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/PVector.h"

class PBehaviour;
class PDNode;
class PLayer;
class PMenuCharacter;
class PMenuItemGridScroller;

namespace citygen {

// One frame of a kit model: its parent (an earlier part, -1 the root), where it sits in its
// parent, and its shape: none, a box of the half extents, or a globe of radius half.x; in the
// colour of that index.
struct SKitPart {
  enum Shape { kNone, kBox, kGlobe } shape;
  const char* name;
  int parent;
  PVec3 at;
  PVec3 half{0.0f, 0.0f, 0.0f};
  int colour = 0;
  // The class its object takes ("" a plain object); a "PPxActor" part's box is its collision
  // shape, and these ints and floats are the frame's user data (the actor's attributes).
  const char* typeName = "";
  std::vector<std::pair<const char*, int>> ints = {};
  std::vector<std::pair<const char*, float>> floats = {};
};
// A clip of the model's animation block "aniControl", in frames at 30 a second.
struct SKitClip {
  const char* name;
  float start, end;
};
// One turned part of the animation: the part, the axis and its keys (frame, angle).
struct SKitTurn {
  const char* target;
  PVec3 axis;
  std::vector<std::pair<float, float>> keys;
};
using KitColour = std::array<unsigned char, 3>;

// The model "characters/<name>.dfx" of those parts with its scene file (the clips and turns,
// when any), its textures (one solid colour each) and, when behaviours are given, its
// companion entity with them (deleted).
bool WriteKitModel(const std::string& folder, const char* name, const std::vector<SKitPart>& parts,
                   const std::vector<KitColour>& colours, const std::vector<SKitClip>& clips,
                   const std::vector<SKitTurn>& turns, const std::vector<PBehaviour*>& behaviours);

// A 3D text line of a kit menu: its object, position, height scale and text key ("" none).
struct SKitText {
  const char* name;
  PVec3 at;
  float scale = 1.0f;
  const char* textKey = "";
  // An earlier text or frame of the menu that holds it ("" the root); a plain frame shows
  // nothing.
  const char* parent = "";
  bool plain = false;
  // The frame's object class ("" a plain object; "ObjSwitch" a switch of its child frames).
  const char* type = "";
};
// A button of a kit menu in the menu style, with its text key and pressed event.
struct SKitButton {
  const char* name;
  const char* textKey;
  const char* event;
  PVec3 at;
  // The horizontal row item that holds it ("" the menu itself).
  const char* row = "";
};
// The packed menu character "characters/<name>.pcb": its buttons, texts and further items,
// and the menu character that shows it (all owned by the character).
bool WriteKitMenu(const std::string& folder, const char* name,
                  const std::vector<SKitButton>& buttons, const std::vector<SKitText>& texts,
                  const std::vector<PDNode*>& items, PMenuCharacter* shows);
// A node browser's list: the grid scroller "browser" of one column of that many slots in the
// menu style, and its frames at x: the page-up button at top, the slots "browser0"... a step
// of 0.45 below it, the page-down button under the last.
PMenuItemGridScroller* KitList(int slots);
std::vector<SKitText> KitListFrames(float x, float top, int slots);
// The layer's record and editor form (the layer is deleted).
bool WriteKitLayer(const std::string& folder, PLayer* layer);
// The menu's backdrop world, its scene file (a camera at eye looking at target, lights) and
// its textures, the backdrop in that colour.
bool WriteKitBackdrop(const std::string& folder, const KitColour& backdrop, const PVec3& eye,
                      const PVec3& target);
// The button style, the dialogs and the cursor written, and their char refs added in front of
// the menus.
bool WriteKitDialogs(const std::string& folder, PLayer* layer);
// The packed pop-up character "characters/<name>.pcb": the background "bg" (a dialog panel of
// those half extents) with the text "txtInfo" on it, and the behaviour (owned by it).
bool WriteKitPopup(const std::string& folder, const char* name, float halfWidth, float halfHeight,
                   PBehaviour* behaviour);
// A row of the attribute editor "characters/<row>.pcb" in the menu look, with its caption
// and the places of its step buttons, and the step buttons "<plus>" and "<minus>"; the row's
// style names the buttons' styles.
inline constexpr float kAttrStepHalfSize = 0.15f;
bool WriteKitAttrRowStyles(const std::string& folder, const char* row, const char* plus,
                           const char* minus);

}  // namespace citygen
