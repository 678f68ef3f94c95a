#pragma once
#include <string>

// One running instance per user: a lock file held by the running instance. A second start
// learns that the game runs and can ask the running one to bring its window to the front.

// "<folder>/<name>.lock": the folder is $XDG_RUNTIME_DIR when it is an absolute path, else the
// configuration folder's "Tesmaro/Korvanta". Empty for a name that is not a plain base name.
// When that folder cannot be written, the lock goes to a folder private to the user under
// $TMPDIR (or /tmp), "korvanta-<uid>", with one line on standard error.
std::string OsSingleInstanceLockPath(const char* name);

enum class OsInstanceState {
  First,    // this process holds the lock now
  Running,  // another open lock holds it: the game runs
  NoLock,   // the lock file cannot be made: run as if first
};

// Takes the lock (held until OsReleaseSingleInstance or the end of the process) and writes this
// process's id into the file. Each call tries anew, so a second call while the lock is held
// answers Running.
OsInstanceState OsAcquireSingleInstance(const char* name);
void OsReleaseSingleInstance();

// Asks the process that holds the named lock to bring its window to the front. False when no
// running instance of this same program can be found (the id in the file names a process of
// another executable, or none).
bool OsNotifyRunningInstance(const char* name);

// True once after a later start asked this instance to come to the front.
bool OsTakeActivationRequest();
