#pragma once
#include <cstdint>

class PCementLevel;
class PNode;

// What the mission's screens read of a level editor's level record. Main thread only.

// The node as a level record of the level editor; null for any other node (and null).
PCementLevel* AsCementLevel(PNode* node);
// The node is a level record that came from the workshop (its run-time workshop flag).
bool IsWorkshopLevel(PNode* node);
// The published file id of a level record of the level editor; 0 for any other node.
uint64_t PublishedFileIdOf(PNode* record);
