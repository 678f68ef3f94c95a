#pragma once
#include "core/PString.h"
#include "engine/PNode.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PMenuCharacter.h"
#include "engine/PNodePlain.h"

// The content updater: its game state, level location, menu and the descriptors of the files
// it fetches.

// The game state of the content updater.
PNODE_PLAIN_CLASS(PUpdaterGameState, PGameState, PGameState);

// The level location of the content updater.
PNODE_PLAIN_CLASS(PUpdaterLevelLocation, POstrelLevelLocation, POstrelLevelLocation);

// The content updater's menu.
PNODE_PLAIN_CLASS(PUpdaterMenu, PMenuCharacter, PMenuCharacter);

// One file the updater fetches: its size, destination, id and hash (stored as text).
class PContentDescriptor : public PNode {
  PNODE_CLASS(PContentDescriptor, PNode)

 public:
  PNode* Clone(PNode* target) override;

 private:
  friend struct PNodeDescriptionOf<PContentDescriptor>;
  int m_fileSizeKB = 0;
  PString m_destinationPath;
  int m_fileID = 0;
  PString m_fileHash;
};
