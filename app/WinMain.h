#pragma once
#include <string>

// The process entry of the game: installs the crash handler, splits the command line, has the
// kit create the window (which runs the application's OnInit), then the turn loop until the
// quit flag is set: empty the message queue, the window layer's update turn, its render turn.
// Runs the process's FWApplication; removes the crash handler and returns 1.
int WinMain(void* instance, void* previousInstance, char* commandLine, int showCommand);

// The instance handle WinMain was given.
extern void* g_hInstance;

// The executable's entry: the arguments after the program name become the command line (an
// empty argument or one holding a blank, tab or line feed in double quotes), then WinMain.
// Answers the process's exit status: 1 when the window or the application could not start,
// else 0 (also for a second instance and a cancelled configuration).
int GameMain(int argc, char** argv);

// The exit status of the last WinMain (see GameMain).
int GetExitStatus();

// The command line GameMain builds from argv[1..].
std::string JoinCommandLine(int argc, char** argv);
