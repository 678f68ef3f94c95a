/*
 * Publishes the HUD provider functions as one constant entry, in which each row ties an interface
 * type to its provider and to the name it goes by; no provider object is built here.
 */
#include "game/frontend/GameFrontEndEntry.h"

#include "game/frontend/GameHUDs.h"
#include "game/frontend/PItemHighlighter.h"
#include "game/world/IItemHighlighter.h"

namespace {

const SProviderRow kProviders[] = {
    ProviderRow<IMissionFrontEnd, &MissionFrontEndProvider>("IMissionFrontEnd"),
    ProviderRow<IGameplayHUDs, &GameplayHUDsProvider>("IGameplayHUDs"),
    ProviderRow<ISideMissionDialogs, &SideMissionDialogsProvider>("ISideMissionDialogs"),
    ProviderRow<IItemHighlighter, &ItemHighlighterProvider>("IItemHighlighter"),
};

const SEntry kEntry{"game_frontend", &NoClasses, kProviders};

}  // namespace

const SEntry& GameFrontEndEntry() { return kEntry; }
