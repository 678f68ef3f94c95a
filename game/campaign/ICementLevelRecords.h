#pragma once
#include <cstdint>

#include "core/PInstalled.h"

class PNode;
class PNullCementLevelRecords;

// What the mission's screens read of a level editor's level record (its class, its workshop
// flag and published file id) and the workshop state they set on it. The level editor's
// records provide it; while they are not built no record is one. Main thread only.
class ICementLevelRecords {
 public:
  using Null = PNullCementLevelRecords;  // the default while no provider is installed
  virtual ~ICementLevelRecords() = default;

  // The node is a level editor's level record (null is none).
  virtual bool IsCementLevel(PNode* record) = 0;
  // The record came from the workshop (its run-time workshop flag).
  virtual bool IsWorkshopLevel(PNode* record) = 0;
  // The record's "PublishedFileID" text, "" when it has none.
  virtual const char* GetPublishedFileID(PNode* record) = 0;
  virtual void SetWorkshopState(PNode* record, int state) = 0;
};
inline ICementLevelRecords& CementLevelRecords() { return PInstalled<ICementLevelRecords>::Get(); }

// The default ICementLevelRecords: no node is a level record.
class PNullCementLevelRecords : public ICementLevelRecords {
 public:
  bool IsCementLevel(PNode* record) override { return false; }
  bool IsWorkshopLevel(PNode* record) override { return false; }
  const char* GetPublishedFileID(PNode* record) override { return ""; }
  void SetWorkshopState(PNode* record, int state) override {}
};

// A published file id text read strictly as an unsigned 64-bit decimal: digits only, no sign,
// blank or other character, and no more than fits; anything else (and "") is 0, which asks
// for nothing.
uint64_t ParsePublishedFileID(const char* text);
// The published file id of a level record of the level editor; 0 for any other node.
uint64_t PublishedFileIdOf(PNode* record);
