#pragma once

// The engine's script start-up, for the engine master once the interpreter has started:
// "init.py" from the executable's folder, "initgame.py" and "baseClasses.py" from the data
// root, then the start-up scripts those added, in order. A script error is reported and the
// start-up goes on.
void RunScriptStartup(const char* executableFolder);
