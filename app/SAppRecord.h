#pragma once
#include <string>
#include <cstdint>

#include "engine/PAppState.h"
#include "render/device/RenderShell.h"

class CCameraSet;
class CDI;
class CWMFile;
class CIniFile;
class CLogFile;
class CResourcePack;
class CSaveSlot;
class CSoundDevice;
class RtFileSystem;

// The state after one updated turn: 2 -> 6 -> 13 -> 15 -> 14 -> 16; any other stays.
int NextAppState(int state);
// States in which a frame is rendered: 16, 35 and 36.
bool IsAppRenderState(int state);

// Bits of the debug switch word ("-dipsw", read by the window layer into the display settings).
constexpr uint32_t kDebugSwitchDebugMenu = 0x80000000u;
constexpr uint32_t kDebugSwitchLowResolution = 0x40000000u;

// "-vp": packed normals and half-float texture coordinates.
constexpr uint32_t kVertexPackingWord = 0x8a;

constexpr int kAppPathChars = 260;
constexpr int kAppIniTables = 4;
constexpr int kAppVideoPlayers = 3;  // modes 0, 4 and 5
constexpr int kAppVideoPlayerModes[kAppVideoPlayers] = {0, 4, 5};
constexpr int kAppStartupShaders = 7;

// The application record: one process-wide block, zeroed when the application object is
// constructed. Its rendering part is the render device's shell record (g_RenderApp: view
// size, colour depth, full-screen flag, aspect ratio, sample count, the target sizes and the
// high-dynamic-range flag), and the debug switch word is the display settings' (shared with
// the window layer). The options here are what the command line gave; OnInit hands the
// rendering ones to the render device. Main thread only.
struct SAppRecord {
  void* window;
  int active;

  // Command-line options.
  int distro;
  int local;
  int package;
  int clipCursor;
  int goIdle;
  int goMinimized;
  int limited;
  int hdr;
  int rtWidth;
  int rtHeight;
  int shadowWidth;
  int shadowHeight;
  uint32_t vertexPacking;
  int vertexAlign;
  int strips;

  // Folders, each ending in '/' (the data root may be empty: the working folder).
  char executable[kAppPathChars];
  char workingFolder[kAppPathChars];
  char dataRoot[kAppPathChars];
  char tempFolder[kAppPathChars];
  char logPath[kAppPathChars];
  char saveFolder[kAppPathChars];
  int processorCount;

  // The services of OnInit, in their creation order. The slots of services not built here
  // stay null.
  CResourcePack* pack;
  CLogFile* log;
  ApplicationClock* clock;
  CIniFile* ini[kAppIniTables];  // controls, key names, engine and cameras, a fourth
  CDI* input;
  CSoundDevice* soundDevice;
  CCameraSet* cameraSet;
  CWMFile* videoPlayers[kAppVideoPlayers];  // modes 0, 4 and 5
  CSaveSlot* saveSlot;
  void* shaders[kAppStartupShaders];
  RtFileSystem* fileSystem;  // "WindowsFS"

  int state;
  int savedState;  // to return to when the overlay closes
  int lastState;
  int initialised;
  int screenSaver;
  int cursorClipped;

  // Microseconds of this frame (main: the whole frame, apprun: the update, apprender: the
  // render, flip: the swaps) and of the previous one, which the information display shows.
  ProfileCounters time;
  ProfileCounters previousTime;
};

extern SAppRecord g_AppRecord;

// Zeroes the whole record.
void ClearAppRecord();

// The options of an argument list: each argument that begins with '-' is compared, without
// regard to letter case over the option's own length, with the options in table order; the
// first match wins. A value follows the option name directly ("-rx1024", "-va32");
// a missing or malformed one leaves the setting unchanged. Other arguments are ignored.
void ParseAppOptions(SAppRecord& record, int argc, char** argv);

// The first argument starting with '-' that no option of the game takes (those above and the
// window's "-dipsw<hex>", "-config" and "-noconfig"), matched as they are, or one whose value
// is missing or malformed ("-rxabc"); null when every one is known.
const char* FindUnknownOption(int argc, char** argv);
// One line naming every option, values marked "<n>" (decimal) or "<hex>".
std::string AppOptionsUsage();

// Copies text into one of the record's path fields (or another field of the same size);
// with folder, a '/' is added when the text lacks one (empty text stays empty). A path that
// does not fit whole is refused, since a cut path names another file: the field is emptied
// and the answer is false.
bool SetAppPath(char (&field)[kAppPathChars], const char* text, bool folder);

// The data root of the options: the working folder with "-local", else the development
// folder; empty with "-package". False, with the data root empty, when it does not fit.
bool SettleAppDataRoot(SAppRecord& record);

// The engine's and the input layer's shell over the record (AppShellProvider and
// AppInputShellProvider, installed by the application's entry): debug switch word, aspect
// ratio, full-screen flag, local or package mode, data root, the application state, the view
// size and the application clock's ticks; the message pump at the system services' pump, the
// window's focus at the window and the splash screens at the splash sequence. The replay reads
// the save folder and the active controller through ConnectReplayShell's shell.
void ConnectReplayShell();

// The folder in which the game's build keeps "Torva.rsc" and "Data/" during development.
const char* GetAppDevelopmentFolder();
