#pragma once
#include "scene/level/PImportSettings.h"

class PGroup;
class PStringArray;

// The one global record the loader reads.
PImportSettings& GetImportSettings();

// Reads a scene file (".prc" onto a character, else ".pra") at path (extension optional)
// into group, then its animation files (one per clip of clipNames, named prefix + "__" +
// clip, or base + ".pan" without a list), then its companions: base + ".py" as an init
// action, base + "_Attributes.py" run at once (both only while the load is trusted: beside
// outside content they are ignored with a warning) and base + ".xml" as level entities.
// 1 when the scene file was read or skipped, 0 when it does not open.
int LoadSceneFile(const char* path, const PStringArray* clipNames, PGroup* group,
                  const char* prefix);
// Statements of path into the current target group; 0 when the file does not open.
int LoadAnimationFile(const char* path);
// One node header and, for a new node, its whole statement; the header result (-1 end of
// file, 0 new node, 1 "USE", 2 "]").
int ReadSceneStatement();
