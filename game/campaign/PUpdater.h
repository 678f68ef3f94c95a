#pragma once
#include <cstdarg>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PNode.h"
#include "engine/PNodeHandle.h"
#include "game/campaign/POstrelLevelLocation.h"
#include "gamemodule/PGameState.h"
#include "gamemodule/PMenuCharacter.h"
#include "scene/nodes/PNodeHandleArray.h"

class P3DText;

// The content updater: a start-up screen of its own that checks the game's content files
// against their descriptors (size and MD5 digest), lists the results, and starts the game when
// everything matches or asks whether to download what does not. There is no download: "yes"
// only leads to the connection check.

// One content file: its expected size in bytes (the attribute keeps its registered name), its
// path below the data root, an id, and its expected digest (32 lower-case hex digits).
class PContentDescriptor : public PNode {
  PNODE_CLASS(PContentDescriptor, PNode)

 public:
  PNode* Clone(PNode* target) override;
  // Looks the file up below the data root (loose or packed) and compares its size, then, when
  // the sizes agree, the digest of the whole disk file. A path that is absolute or leaves the
  // data root is not found (logged). Checked afterwards in every case.
  void Check();

  int GetFileSizeKB() const { return m_fileSizeKB; }
  void SetFileSizeKB(int bytes) { m_fileSizeKB = bytes; }
  const char* GetDestinationPath() const { return m_destinationPath.c_str(); }
  void SetDestinationPath(const char* path) { m_destinationPath = path; }
  int GetFileID() const { return m_fileID; }
  const char* GetFileHash() const { return m_fileHash.c_str(); }
  void SetFileHash(const char* hash) { m_fileHash = hash; }
  const char* GetFullPath() const { return m_fullPath.c_str(); }
  const char* GetComputedHash() const { return m_computedHash.c_str(); }
  bool IsFound() const { return m_found; }
  bool IsMatching() const { return m_matches; }
  bool IsChecked() const { return m_checked; }

 private:
  friend struct PNodeDescriptionOf<PContentDescriptor>;
  int m_fileSizeKB = 0;
  PString m_destinationPath;
  int m_fileID = 0;
  PString m_fileHash;
  PString m_fullPath;
  PString m_computedHash;
  bool m_found = false;
  bool m_matches = false;
  bool m_checked = false;
};

// The MD5 digest of the whole disk file (not through the pack) as 32 lower-case hex digits,
// read in blocks of 512 KB with the loading screen redrawn between them; empty (logged) when
// the file cannot be opened.
PString HashContentFile(const char* path);

// The updater's text screen: its lines shown on the character's 3D texts, newest at the bottom.
class PUpdaterMenu : public PMenuCharacter {
  PNODE_CLASS(PUpdaterMenu, PMenuCharacter)

 public:
  static constexpr int kLineBytes = 1024;

  PNode* Clone(PNode* target) override;
  // The rows: every 3D text below the root whose name holds none of "title", "Title" and
  // "Version", depth first; "txtVersion" shows the build's date, time and version. Enabled.
  void InitOnce(PDNode* group) override;
  void AddLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The last line replaced (added when there is none).
  void ReplaceLastLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const PStringArray& GetLines() const { return m_lines; }
  int GetRowCount() const { return m_rows.GetCount(); }
  P3DText* GetRow(int index) const;

 private:
  void PutLine(bool replace, const char* format, va_list args);
  void Refresh();

  PStringArray m_lines;
  PNodeHandleArray<PNode> m_rows;
};

// The updater level's state machine: checks the descriptors one report a frame, then starts
// the game or asks about the download.
class PUpdaterLevelLocation : public POstrelLevelLocation {
  PNODE_CLASS(PUpdaterLevelLocation, POstrelLevelLocation)

 public:
  enum State {
    UPDATER_CHECKING = 0,
    UPDATER_USER_START_PROMPT = 1,
    UPDATER_CHECKING_CONNECTION = 2,
    UPDATER_CHECKING_DISKSPACE = 3,
    UPDATER_DOWNLOADING = 4,
    UPDATER_ERROR = 5,
    UPDATER_PAUSED = 6,
    UPDATER_FINISHED = 7,
  };
  static constexpr const char* kDescriptorsFile = "resources/updater/descriptors.xml";
  static constexpr float kDownloadTimeout = 60.0f;

  PUpdaterLevelLocation();
  ~PUpdaterLevelLocation() override;
  PNode* Clone(PNode* target) override;
  // The base's; the menu enabled; the descriptors loaded and listed with their total size;
  // the texts read; UPDATER_CHECKING.
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  // "playGame", "startDownload", "retry", "resume", "restart", "startDL"; else the base's.
  void EventIn(const char* name, PDNode* sender) override;
  // The platform message 40001 is swallowed.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  PUpdaterMenu* GetMenu() const;
  PBaseArray<PContentDescriptor>& GetDescriptors() { return m_descriptors; }
  int GetPendingCount() const { return m_pending.GetCount(); }
  int GetCheckedCount() const { return m_checked.GetCount(); }
  float GetDownloadTimer() const { return m_downloadTimer; }
  float GetDownloadSize() const { return m_downloadSize; }
  PContentDescriptor* GetDownloading() const { return m_downloading; }
  // The game starts on "playGame" through this (tests replace it).
  using StartGameFn = void (*)();
  static void SetStartGame(StartGameFn start);

 private:
  void AddLine(const char* key, ...);
  void Report(PContentDescriptor& descriptor);
  void Evaluate();
  void ShowDialog(const char* head, const char* message, const char* yes, const char* no);
  void ClearDescriptors();

  PBaseArray<PContentDescriptor> m_descriptors;  // owned
  PBaseArray<PContentDescriptor> m_pending;
  PBaseArray<PContentDescriptor> m_checked;
  PContentDescriptor* m_downloading = nullptr;
  float m_downloadTimer = 0.0f;
  float m_downloadSize = 0.0f;
  PString m_errorTitle;
  PString m_errorNoConn;
  PString m_errorDownloading;
  PString m_dlNeeded;
  PString m_dlNeededTitle;
  PString m_errorMessage;
  PNodeHandle<PDNode> m_menu;
};

// The game state of the updater: it loads only the level "updater" with "commonScreenLayer",
// and hands over to the game's own game state on "playGame". A start-up script chooses it by
// making it the main group's game state before the game master starts.
class PUpdaterGameState : public PGameState {
  PNODE_CLASS(PUpdaterGameState, PGameState)

 public:
  static constexpr const char* kLevel = "updater";

  PNode* Clone(PNode* target) override;
  // The base's, every binary and dictionary load flag on, then the level "updater".
  void StartDefaultLevel() override;
  void GetLevelLayers(PStringArray& layers, PStringArray& screenLayers) override;
  int HasOptions() override { return 0; }
  // The game's own game state "GameState" becomes the main group's and is initialised; the
  // updater's level is let go and the updater's state cleaned up (its owner deletes it); the new
  // state then takes the distribution data.
  static void StartGame();
};
