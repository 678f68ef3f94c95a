#include "game/world/PPlaceItemsGameplay.h"

#include "engine/PNodeDescription.h"

namespace {
PPlaceItemsGameplay* g_gameplay = nullptr;
}  // namespace

PNODE_DESCRIPTION(PPlaceItemsGameplay) {
  static constexpr PClassDescription kDescription{.typeName = "PlaceItemsGameplay",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PPlaceItemsGameplay);

PPlaceItemsGameplay::PPlaceItemsGameplay() { g_gameplay = this; }

PPlaceItemsGameplay::~PPlaceItemsGameplay() {
  if (g_gameplay == this) {
    g_gameplay = nullptr;
  }
}

PNode* PPlaceItemsGameplay::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PPlaceItemsGameplay* GetPlaceItemsGameplay() { return g_gameplay; }

PNODE_DESCRIPTION(PPlaceItemsAction) {
  static constexpr PClassDescription kDescription{.typeName = "PlaceItemsAction",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PPlaceItemsAction);

PNode* PPlaceItemsAction::Clone(PNode* target) {
  return PCloneFromRows<PPlaceItemsGameplay>(*this, target);
}

PNODE_PLAIN_DEFINE(PPlaceItemsPuzzle, PPlaceItemsGameplay, "PlaceItemsPuzzle");
