#include "gamemodule/PCementMenuBases.h"

#include "engine/PNodeDescription.h"
#include "engine/typenames/PTypeLists.h"
#include "gamemodule/PLevelLocation.h"

PNODE_DESCRIPTION(PCementHUD) {
  static constexpr PClassDescription kDescription{.typeName = "CementHUD"};
};
PNODE_DEFINE(PCementHUD);

PNODE_DESCRIPTION(PCementMenu) {
  static constexpr PClassDescription kDescription{.typeName = "CementMenu"};
};
PNODE_DEFINE(PCementMenu);

void PCementMenu::OnStateChanged() {
  PMenuCharacter::OnStateChanged();
  if (GetStateIndex() != TRANSITION_IN) {
    return;
  }
  static constexpr int kEditorLocation = PTypeIdOf("PCementLevelLocation");
  PLevelLocation* location = GetLevelLocation();
  if (location != nullptr && location->IsOfType(kEditorLocation)) {
    location->SetStateIndex(kLocationMenuState);
  }
}
