#pragma once

// The data root: the folder that ends in "Data/", set at start-up by the engine master.
// The empty text until it is set.
const char* GetDataRootPath();
// False (root unchanged) for a path that does not fit in 4096 bytes.
bool SetDataRootPath(const char* path);
