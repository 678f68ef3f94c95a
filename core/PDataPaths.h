#pragma once

// The engine's three process-wide folders, each the empty text until it is set: the
// executable's folder, the data root (the folder that ends in "Data/", where the start-up
// scripts are) and the current data path (the data root, later moved into a level's folder
// by the level loader). The engine master sets all three at start-up.
const char* GetExecutablePath();
const char* GetDataRootPath();
const char* GetDataPath();
// Each is false (folder unchanged) for a path that does not fit in 4096 bytes; null sets
// the empty text.
bool SetExecutablePath(const char* path);
bool SetDataRootPath(const char* path);
bool SetDataPath(const char* path);
