#include "game/world/PPlaceItemsGameplay.h"

#include "engine/PNodeDescription.h"

PNODE_DESCRIPTION(PPlaceItemsGameplay) {
  static constexpr PClassDescription kDescription{
      .typeName = "PlaceItemsGameplay",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPlaceItemsGameplay);

PNode* PPlaceItemsGameplay::Clone(PNode* target) {
  return PCloneFromRows<PStateMachine>(*this, target);
}

PNODE_DESCRIPTION(PPlaceItemsAction) {
  static constexpr PClassDescription kDescription{
      .typeName = "PlaceItemsAction",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPlaceItemsAction);

PNode* PPlaceItemsAction::Clone(PNode* target) {
  return PCloneFromRows<PPlaceItemsGameplay>(*this, target);
}

PNODE_DESCRIPTION(PPlaceItemsPuzzle) {
  static constexpr PClassDescription kDescription{
      .typeName = "PlaceItemsPuzzle",
      .scratchGets = true,
  };
};
PNODE_DEFINE(PPlaceItemsPuzzle);

PNode* PPlaceItemsPuzzle::Clone(PNode* target) {
  return PCloneFromRows<PPlaceItemsGameplay>(*this, target);
}
