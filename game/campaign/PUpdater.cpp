#include "game/campaign/PUpdater.h"

#include "engine/PNodeDescription.h"

PNODE_PLAIN_DEFINE(PUpdaterGameState, PGameState, "UpdaterGameState");

PNODE_PLAIN_DEFINE(PUpdaterLevelLocation, POstrelLevelLocation, "UpdaterLevelLocation");

PNODE_PLAIN_DEFINE(PUpdaterMenu, PMenuCharacter, "UpdaterMenu");

PNODE_DESCRIPTION(PContentDescriptor) {
  using T = PContentDescriptor;
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_fileSizeKB, &T::m_fileSizeKB>("FileSizeKB").Listed(0),
      Attr::String<&T::m_destinationPath, &T::m_destinationPath>("DestinationPath").Listed(1),
      Attr::Int<&T::m_fileID, &T::m_fileID>("FileID").Listed(2),
      Attr::String<&T::m_fileHash, &T::m_fileHash>("FileHash").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContentDescriptor",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContentDescriptor);

PNode* PContentDescriptor::Clone(PNode* target) { return PCloneFromRows<PNode>(*this, target); }
