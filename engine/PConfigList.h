#pragma once
#include <cstdint>

#include "core/PBaseArray.h"

class PNode;

// Configuration lists: an array of nodes kept both as an editable XML node file and as its
// packed twin, a node-record file (".prb") of the form
//
//   int32 name length, the file's own name (no terminator), int32 hash of the name,
//   int32 node count, then one node record per node with its type written by name.
//
// The caller owns the list and the nodes created into it. Main thread only.

// The hash stored beside the name: 5381, then h = h * 33 + c for every byte taken as a
// signed 8-bit value, wrapping at 32 bits.
std::int32_t ConfigListNameHash(const char* name, int length);

// Loads a list: binaryPath is absolute (data root + "resources/<base>.prb"), xmlPath is
// relative to the folder that holds the data folder ("../media/config/<base>.xml"); both get
// the platform's file-name suffix (platformFlag: the detailed form). The XML source is read
// and the binary rebuilt from it when the binary is missing, older than the XML, or the
// settings ask for binaries to be created; otherwise the binary is read. Reading the XML
// appends to the list; reading the binary replaces the list's contents (the nodes it held
// are not deleted). 1 when the list was read from the binary or the binary was written, 0
// when the binary could not be opened for reading or written.
int LoadConfigList(const char* binaryPath, const char* xmlPath, PBaseArray<PNode>& nodes,
                   int platformFlag);

// Reads a binary list. 1 when the file could be opened: a stored name that does not end the
// path or a hash that does not match its last component empties the list (logged with the
// file's name, as the file was renamed or copied); a damaged count or
// record is logged with the file's name, and the list keeps the nodes read before it. 0 (list
// unchanged) when the file cannot be opened.
int ReadConfigListBinary(const char* path, PBaseArray<PNode>& nodes);

// Writes the list to path (through a buffer, renamed into place at the end); false when the
// file cannot be written.
bool WriteConfigListBinary(const char* path, const PBaseArray<PNode>& nodes);
