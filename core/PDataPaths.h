#pragma once

// The engine's two process-wide folders, each the empty text until it is set: the
// executable's folder and the data root (the folder that ends in "Data/", where the start-up
// scripts are). The engine master sets both at start-up; a level keeps its own data path.
const char* GetExecutablePath();
const char* GetDataRootPath();
// Each is false (folder unchanged) for a path that does not fit in 4096 bytes; null sets
// the empty text.
bool SetExecutablePath(const char* path);
bool SetDataRootPath(const char* path);
