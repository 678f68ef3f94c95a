/*
 * Checks the content files named in a descriptor list against their expected size and MD5 hash,
 * logs the results in a menu and then starts the game. The level location drives this as a state
 * machine: entering UPDATER_CHECKING checks every descriptor, FrameMove reports one result a
 * frame, and Evaluate either goes on to the game or asks the player. The dialogs' answers are
 * event names that EventIn turns into state changes or the start of the game. StartGame finally
 * puts the campaign's game state in place of the updater's and hands it the running level
 * location.
 */
#include "game/campaign/PUpdater.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/CLogFile.h"
#include "core/CResourcePack.h"
#include "core/PDataPaths.h"
#include "core/PFileUtils.h"
#include "core/PMd5.h"
#include "engine/PEngineLog.h"
#include "engine/PModuleLoadingScreen.h"
#include "engine/PNodeDescription.h"
#include "engine/PObjEnumerator.h"
#include "engine/PSettings.h"
#include "engine/PXmlNodes.h"
#include "engine/game/IMainGroupView.h"
#include "game/campaign/POstrelGameState.h"
#include "gfx/PRessourceMaster.h"
#include "gfx/text/P3DText.h"
#include "scene/chars/PCharacter.h"
#include "scene/chars/POCharRef.h"
#include "scene/nodes/PObject.h"
#include "ui/menu/PMenuHelper.h"

namespace {

// The text of a key, the key itself when the texts have none.
const char* Text(const char* key) {
  const char* text =
      GetRessourceMaster() != nullptr ? GetRessourceMaster()->GetText(key, 0) : nullptr;
  return text != nullptr ? text : key;
}

// Also the step of the progress display: the loading screen is updated after each full block of
// this many bytes.
constexpr int kHashBlock = 524288;
// Bytes in a megabyte, for display: 1572864 bytes are shown as 1.5.
constexpr double kMegabyte = 1048576.0;

void StartTheGame() { PUpdaterGameState::StartGame(); }
// What "playGame" runs. SetStartGame can replace it, and a null there brings this default back.
PUpdaterLevelLocation::StartGameFn g_startGame = &StartTheGame;

}  // namespace

// --- descriptor ---

PNODE_DESCRIPTION(PContentDescriptor) {
  using T = PContentDescriptor;
  // FileSizeKB holds bytes in spite of its name: Check compares it directly with the size of the
  // file. The results of Check have no row here.
  static constexpr PClassRow kRows[] = {
      Attr::Int<&T::m_fileSizeKB, &T::m_fileSizeKB>("FileSizeKB").Listed(0),
      Attr::String<&T::m_destinationPath, &T::m_destinationPath>("DestinationPath").Listed(1),
      Attr::Int<&T::m_fileID, &T::m_fileID>("FileID").Listed(2),
      Attr::String<&T::m_fileHash, &T::m_fileHash>("FileHash").Listed(3),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "ContentDescriptor",
      .rows = kRows,
      .scratchGets = true,
  };
};
PNODE_DEFINE(PContentDescriptor);

PNode* PContentDescriptor::Clone(PNode* target) { return PCloneFromRows<PNode>(*this, target); }

// Gives the digest as 32 lowercase hex digits, or an empty string when the file cannot be opened;
// Check counts the empty string as no match.
PString HashContentFile(const char* path) {
  CLogFile::Printf(g_pLogFile, 4, "Opening file %s for hashing", path);
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    CLogFile::Printf(g_pLogFile, 3, "Error opening file!");
    return PString();
  }
  MD5 digest;
  std::vector<unsigned char> block(kHashBlock);
  // The whole file: a digest of its head alone would call a damaged tail up to date.
  for (;;) {
    const std::size_t read = std::fread(block.data(), 1, block.size(), file);
    if (read > 0) {
      digest.Update(block.data(), read);
    }
    // A short read ends the loop. A file of 600000 bytes takes reads of 524288 and 75712; one of
    // exactly 524288 takes a second read of 0 bytes, which is why an empty read must not reach
    // Update.
    if (read < block.size()) {
      break;
    }
    // Hashing a large file blocks the main loop, so the loading screen is kept moving from here.
    if (PModuleLoadingScreen* loading = GetLoadingScreen()) {
      loading->UpdateLoadingScreen();
    }
  }
  std::fclose(file);
  CLogFile::Printf(g_pLogFile, 4, "Hash finished");
  // The digest must be completed before its bytes are read below.
  digest.Final();
  CLogFile::Printf(g_pLogFile, 4, "finalising");
  PString text;
  CLogFile::Printf(g_pLogFile, 4, "converting");
  for (int i = 0; i < MD5::kDigestSize; ++i) {
    // Two digits for each byte: 0x0a must give "0a", since a dropped zero would shorten the text
    // and spoil the comparison.
    text.AppendFormat("%02x", digest.Digest()[i]);
  }
  CLogFile::Printf(g_pLogFile, 3, "hash: %s", text.c_str());
  return text;
}

// Finds the file, compares its size and only then its hash. The earlier results are cleared first,
// so a descriptor can be checked again after a restart. Every way out must set m_checked:
// FrameMove waits for it, and without it the updater would stay in UPDATER_CHECKING.
void PContentDescriptor::Check() {
  m_computedHash = "";
  m_matches = false;
  m_found = false;
  const char* root = GetDataRootPath();
  PString full;
  // A path that cannot be resolved under the data root counts as a file that was not found, so it
  // ends up among the files needing a download.
  if (!ResolveContentPath(root, root, m_destinationPath.c_str(), true, full)) {
    CLogFile::Printf(g_pLogFile, 1, "Updater: the path '%s' %s; not found",
                     m_destinationPath.c_str(), ContentPathRefusal(true));
    m_fullPath = "";
    m_checked = true;
    return;
  }
  m_fullPath = full;
  CLogFile::Printf(g_pLogFile, 3, "Updater Looking for %s", m_fullPath.c_str());
  CResourcePack* pack = CResourcePack::GetGlobal();
  // The global resource pack is asked first; the disk is tried only when there is no pack or the
  // pack lacks the file.
  m_found = pack != nullptr ? pack->Exists(m_fullPath.c_str()) : false;
  if (!m_found) {
    std::FILE* file = std::fopen(m_fullPath.c_str(), "rb");
    m_found = file != nullptr;
    if (file != nullptr) {
      std::fclose(file);
    }
  }
  if (!m_found) {
    m_fullPath = "";
    m_checked = true;
    return;
  }
  CLogFile::Printf(g_pLogFile, 3, "Found %s", m_fullPath.c_str());
  int size = pack != nullptr ? pack->GetFileSize(m_fullPath.c_str()) : -1;
  // Negative when there is no pack or the pack gives no size; the size is then measured by seeking
  // to the end of the file on disk.
  if (size < 0) {
    if (std::FILE* file = std::fopen(m_fullPath.c_str(), "rb")) {
      std::fseek(file, 0, SEEK_END);
      size = int(std::ftell(file));
      std::fclose(file);
    }
  }
  CLogFile::Printf(g_pLogFile, 3, "Found file with size %d, comparing with %d", size, m_fileSizeKB);
  // A wrong size already settles the matter, so the slow hashing is skipped. The computed hash
  // then stays empty, and Report prints it that way.
  if (size == m_fileSizeKB) {
    m_computedHash = HashContentFile(m_fullPath.c_str());
    CLogFile::Printf(g_pLogFile, 3, "Found hash %s, comparing with %s", m_computedHash.c_str(),
                     m_fileHash.c_str());
    // The test for an empty hash keeps a file that could not be opened from matching a descriptor
    // whose own hash is empty.
    m_matches = !m_computedHash.IsEmpty() && m_computedHash == m_fileHash.c_str();
  }
  m_checked = true;
}

// --- menu ---

PNODE_DESCRIPTION(PUpdaterMenu) {
  static constexpr PClassDescription kDescription{.typeName = "UpdaterMenu", .scratchGets = true};
};
PNODE_DEFINE(PUpdaterMenu);

PNode* PUpdaterMenu::Clone(PNode* target) { return PCloneFromRows<PMenuCharacter>(*this, target); }

P3DText* PUpdaterMenu::GetRow(int index) const { return dynamic_cast<P3DText*>(m_rows.Get(index)); }

// Collects the text objects of the menu's character as log rows, in the order of the walk, which
// is the order Refresh fills them in. Texts with "title", "Title" or "Version" in their names keep
// their own content and are no rows.
void PUpdaterMenu::InitOnce(PDNode* group) {
  PMenuCharacter::InitOnce(group);
  // A second run would otherwise list each row twice.
  m_rows.Clear();
  PCharacter* character = GetCharacter();
  PObject* root = character != nullptr ? character->GetRootObject() : nullptr;
  PObjEnumeratorOf<PObject> walk;
  walk.Start(root);
  while (PObject* object = walk.NextNode()) {
    auto* text = dynamic_cast<P3DText*>(object->GetShape());
    const char* name = object->GetName();
    if (text == nullptr || name == nullptr) {
      continue;
    }
    // Shows the build's date and time above the version. The name contains "Version", so the test
    // below keeps this text out of the rows.
    if (std::strcmp(name, "txtVersion") == 0) {
      PString version;
      version.AppendFormat("%s %s\n%s", __DATE__, __TIME__, GetVersionString());
      text->SetText(version.c_str());
    }
    if (std::strstr(name, "title") == nullptr && std::strstr(name, "Title") == nullptr &&
        std::strstr(name, "Version") == nullptr) {
      m_rows.Add(text);
    }
  }
  Enable();
}

void PUpdaterMenu::AddLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PutLine(false, format, args);
  va_end(args);
}

void PUpdaterMenu::ReplaceLastLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PutLine(true, format, args);
  va_end(args);
}

// A line longer than the buffer is cut, with its terminator kept. Replacing in an empty log adds
// the line instead, as there is no last one to overwrite. Lines that have scrolled out of view
// stay in m_lines.
void PUpdaterMenu::PutLine(bool replace, const char* format, va_list args) {
  char line[kLineBytes];
  std::vsnprintf(line, sizeof line, format, args);
  if (!replace || m_lines.GetCount() == 0) {
    m_lines.Add(line);
  } else {
    m_lines.SetAt(m_lines.GetCount() - 1, line);
  }
  Refresh();
}

void PUpdaterMenu::Refresh() {
  const int rows = m_rows.GetCount();
  for (int r = 0; r < rows; ++r) {
    // The last row shows the newest line.
    const int line = m_lines.GetCount() - rows + r;
    if (P3DText* text = GetRow(r)) {
      text->SetText(line >= 0 ? m_lines[line].c_str() : "");
    }
  }
}

// --- level location ---

PNODE_DESCRIPTION(PUpdaterLevelLocation) {
  static constexpr PClassDescription kDescription{.typeName = "UpdaterLevelLocation",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PUpdaterLevelLocation);

PNode* PUpdaterLevelLocation::Clone(PNode* target) {
  return PCloneFromRows<POstrelLevelLocation>(*this, target);
}

PUpdaterLevelLocation::PUpdaterLevelLocation() {
  // SetStateIndex takes the UPDATER_ constants as indices, so the names must be added in the order
  // of those constants.
  for (const char* state :
       {"PUpdaterLevelLocation::UPDATER_CHECKING",
        "PUpdaterLevelLocation::UPDATER_USER_START_PROMPT",
        "PUpdaterLevelLocation::UPDATER_CHECKING_CONNECTION",
        "PUpdaterLevelLocation::UPDATER_CHECKING_DISKSPACE",
        "PUpdaterLevelLocation::UPDATER_DOWNLOADING", "PUpdaterLevelLocation::UPDATER_ERROR",
        "PUpdaterLevelLocation::UPDATER_PAUSED", "PUpdaterLevelLocation::UPDATER_FINISHED"}) {
    AddState(state);
  }
}

PUpdaterLevelLocation::~PUpdaterLevelLocation() { ClearDescriptors(); }

// The location owns the descriptors through m_descriptors alone; the other lists and m_downloading
// borrow the same pointers and are emptied first, so none is left pointing at a deleted
// descriptor.
void PUpdaterLevelLocation::ClearDescriptors() {
  m_pending.Clear();
  m_checked.Clear();
  m_downloading = nullptr;
  for (PContentDescriptor* descriptor : m_descriptors) {
    delete descriptor;
  }
  m_descriptors.Clear();
}

void PUpdaterLevelLocation::SetStartGame(StartGameFn start) {
  g_startGame = start != nullptr ? start : &StartTheGame;
}

// Null when there is no menu or it is of another type; callers test for it, and the updater then
// runs without a log.
PUpdaterMenu* PUpdaterLevelLocation::GetMenu() const {
  return dynamic_cast<PUpdaterMenu*>(m_menu.Get());
}

// The text found for the key is used as a printf format, so each translation must take the
// arguments in the callers' order and types. A missing text shows the key itself.
void PUpdaterLevelLocation::AddLine(const char* key, ...) {
  PUpdaterMenu* menu = GetMenu();
  if (menu == nullptr) {
    return;
  }
  char line[PUpdaterMenu::kLineBytes];
  va_list args;
  va_start(args, key);
  std::vsnprintf(line, sizeof line, Text(key), args);
  va_end(args);
  // The finished line goes in as an argument, not as the format: a "100%" in it would otherwise be
  // read as a conversion.
  menu->AddLine("%s", line);
}

// The order counts: the menu is looked up before the first line is written, and the state is set
// last because entering UPDATER_CHECKING goes through the descriptors loaded here and can lead on
// to dialogs that use the texts stored here.
void PUpdaterLevelLocation::PostInitOnce(PDNode* group) {
  POstrelLevelLocation::PostInitOnce(group);
  m_menu = GetMenuCharacterByType(PUpdaterMenu::s_typeId);
  PUpdaterMenu* menu = GetMenu();
  if (menu != nullptr) {
    menu->Enable();
  }
  ClearDescriptors();
  PString path = GetDataRootPath();
  path += kDescriptorsFile;
  PBaseArray<PNode> nodes;
  const bool loaded = LoadXmlNodeList(path.c_str(), "ContentDescriptors", nodes, true);
  for (PNode* node : nodes) {
    // Descriptors pass into m_descriptors, which deletes them later; a node of another type has no
    // owner and is deleted at once.
    if (auto* descriptor = dynamic_cast<PContentDescriptor*>(node)) {
      m_descriptors.Add(descriptor);
    } else {
      delete node;
    }
  }
  if (menu != nullptr) {
    if (loaded) {
      menu->AddLine("Loaded %d content descriptors", m_descriptors.GetCount());
    } else {
      menu->AddLine("Error loading content descriptors");
    }
  }
  // Summed as a double, since the byte counts of several large files could exceed the range of an
  // int.
  double total = 0.0;
  for (PContentDescriptor* descriptor : m_descriptors) {
    if (menu != nullptr) {
      menu->AddLine("%s: %dB", descriptor->GetDestinationPath(), descriptor->GetFileSizeKB());
    }
    total += descriptor->GetFileSizeKB();
  }
  // Passes a double, so the text needs a floating-point conversion: 3145728 bytes arrive as 3.0.
  AddLine("/global/updater/totalSize", total / kMegabyte);
  m_errorTitle = Text("/global/updater/errorTitle");
  m_errorNoConn = Text("/global/updater/errorNoConn");
  m_errorDownloading = Text("/global/updater/errorDownloading");
  m_dlNeeded = Text("/global/updater/dlNeeded");
  m_dlNeededTitle = Text("/global/updater/dlNeededTitle");
  SetStateIndex(UPDATER_CHECKING);
}

// While checking, at most one result is reported a frame, so the log fills line by line. m_checked
// holds the descriptors already reported. With three files, the third frame reports the last one
// and calls Evaluate at once; with no descriptors both counts are 0 and the first frame evaluates.
void PUpdaterLevelLocation::FrameMove(float dt) {
  POstrelLevelLocation::FrameMove(dt);
  if (GetStateIndex() == UPDATER_CHECKING) {
    for (PContentDescriptor* descriptor : m_pending) {
      if (m_checked.IndexOf(descriptor) < 0 && descriptor->IsChecked()) {
        Report(*descriptor);
        m_checked.Add(descriptor);
        break;
      }
    }
    if (m_pending.GetCount() == m_checked.GetCount()) {
      Evaluate();
    }
  } else if (GetStateIndex() == UPDATER_DOWNLOADING) {
    if (m_downloading == nullptr && m_checked.GetCount() < m_pending.GetCount()) {
      m_downloading = m_pending[m_checked.GetCount()];
    }
    m_downloadTimer += dt;
    if (m_downloadTimer > kDownloadTimeout) {
      AddLine("/global/updater/timeout");
      // Leads back to UPDATER_CHECKING, where all the files are checked afresh; the timer is
      // zeroed for the next wait.
      EventIn("restart", this);
      m_downloadTimer = 0.0f;
    }
  }
}

// A file of the wrong size is reported as a wrong hash too, with nothing after the found hash,
// because Check did not compute one.
void PUpdaterLevelLocation::Report(PContentDescriptor& descriptor) {
  const char* path = descriptor.GetDestinationPath();
  if (!descriptor.IsFound()) {
    AddLine("/global/updater/fileNotExist", path);
  } else if (descriptor.IsMatching()) {
    AddLine("/global/updater/fileUpToDate", path);
  } else {
    AddLine("/global/updater/fileWrongHash", path);
    AddLine("/global/updater/fileExpectedHash", path, descriptor.GetFileHash());
    AddLine("/global/updater/fileFoundHash", path, descriptor.GetComputedHash());
  }
}

// Rebuilds m_pending from all descriptors, keeping those that are missing or differ, and adds up
// their bytes. If any remain the player chooses between download and play; if none do, the game
// starts without a question.
void PUpdaterLevelLocation::Evaluate() {
  PBaseArray<PContentDescriptor> missing;
  m_downloadSize = 0.0f;
  for (PContentDescriptor* descriptor : m_descriptors) {
    if (!descriptor->IsFound() || !descriptor->IsMatching()) {
      missing.Add(descriptor);
      m_downloadSize += float(descriptor->GetFileSizeKB());
    }
  }
  m_pending.Clear();
  for (PContentDescriptor* descriptor : missing) {
    m_pending.Add(descriptor);
  }
  if (m_pending.GetCount() > 0) {
    const double megabytes = double(m_downloadSize) / kMegabyte;
    AddLine("/global/updater/dlNeededMenu", m_pending.GetCount(), megabytes);
    char message[PUpdaterMenu::kLineBytes];
    // The stored text is the format here: it must take the count as an integer first and the
    // megabytes as a floating-point number second.
    std::snprintf(message, sizeof message, m_dlNeeded.c_str(), m_pending.GetCount(), megabytes);
    ShowDialog(m_dlNeededTitle.c_str(), message, "startDownload", "playGame");
    SetStateIndex(UPDATER_USER_START_PROMPT);
    return;
  }
  AddLine("/global/updater/upToDate");
  SetStateIndex(UPDATER_FINISHED);
  // Comes last, because this event hands over to the game's own state.
  EventIn("playGame", this);
}

// The yes and no arguments are event names, not labels; they are meant for EventIn of this
// location. Without a menu helper no dialog appears and the state simply stays as it is.
void PUpdaterLevelLocation::ShowDialog(const char* head, const char* message, const char* yes,
                                       const char* no) {
  if (PMenuHelper* helper = GetLevelMenuHelper()) {
    helper->ShowDialogMenuWithTexts(head, message, this, yes, no, nullptr,
                                    Text("/global/menu_hint/ok"), Text("/global/menu_hint/yes"),
                                    Text("/global/menu_hint/no"));
  }
}

// Turns the dialogs' answers and the updater's own events into state changes; other names go to
// the base class. "playGame" does both: it starts the game, then passes the event on.
void PUpdaterLevelLocation::EventIn(const char* name, PDNode* sender) {
  // strcmp needs a string, so a null name is passed on before any comparison.
  if (name == nullptr) {
    POstrelLevelLocation::EventIn(name, sender);
    return;
  }
  if (std::strcmp(name, "playGame") == 0) {
    g_startGame();
    POstrelLevelLocation::EventIn(name, sender);
  } else if (std::strcmp(name, "startDownload") == 0) {
    SetStateIndex(UPDATER_CHECKING_CONNECTION);
  } else if (std::strcmp(name, "retry") == 0) {
    // From the error dialog the state is UPDATER_ERROR, so a retry tries the connection again;
    // only a retry during UPDATER_CHECKING_CONNECTION goes back to checking the files.
    SetStateIndex(GetStateIndex() == UPDATER_CHECKING_CONNECTION ? UPDATER_CHECKING
                                                                 : UPDATER_CHECKING_CONNECTION);
  } else if (std::strcmp(name, "resume") == 0) {
    AddLine("/global/updater/retrying");
    SetStateIndex(UPDATER_DOWNLOADING);
  } else if (std::strcmp(name, "restart") == 0) {
    m_pending.Clear();
    m_checked.Clear();
    SetStateIndex(UPDATER_CHECKING);
  } else if (std::strcmp(name, "startDL") == 0) {
    SetStateIndex(UPDATER_DOWNLOADING);
  } else {
    POstrelLevelLocation::EventIn(name, sender);
  }
}

int PUpdaterLevelLocation::OnEvent(int groupId, int eventId, PDNode* sender,
                                   PEventParameter* parameter) {
  // These messages stop here and do not reach the base class.
  if (eventId == POstrelGameState::kJniMessageReceived) {
    return 1;
  }
  return POstrelLevelLocation::OnEvent(groupId, eventId, sender, parameter);
}

// Does the work of entering a state, then shows or hides the menu to suit it. The dialogs are
// opened here as well, so setting UPDATER_ERROR or UPDATER_PAUSED is enough to show one, provided
// m_errorMessage was set before.
void PUpdaterLevelLocation::OnStateChanged() {
  POstrelLevelLocation::OnStateChanged();
  const int state = GetStateIndex();
  switch (state) {
    case UPDATER_CHECKING:
      m_checked.Clear();
      m_pending.Clear();
      for (PContentDescriptor* descriptor : m_descriptors) {
        m_pending.Add(descriptor);
      }
      // The checks run to their end inside this state change, hashing included; FrameMove
      // afterwards only spreads out the reporting.
      for (PContentDescriptor* descriptor : m_pending) {
        descriptor->Check();
      }
      AddLine("/global/updater/checkingFiles");
      break;
    case UPDATER_CHECKING_CONNECTION:
      AddLine("/global/updater/checkingConnection");
      // There is no connection to check: the player is told and may retry or play.
      m_errorMessage = m_errorNoConn;
      SetStateIndex(UPDATER_ERROR);
      // Leaves before the menu code below, which would enable the menu for the state just left, as
      // the local copy still names it.
      return;
    case UPDATER_CHECKING_DISKSPACE:
      AddLine("/global/updater/checkingDiskspace");
      break;
    case UPDATER_DOWNLOADING:
      m_checked.Clear();
      m_downloading = nullptr;
      // Announced only when coming from the disk space step, so resuming after a pause does not
      // repeat it.
      if (GetPreviousStateIndex() == UPDATER_CHECKING_DISKSPACE) {
        AddLine("/global/updater/beginningDownload", m_pending.GetCount());
      }
      break;
    case UPDATER_ERROR:
      ShowDialog(m_errorTitle.c_str(), m_errorMessage.c_str(), "retry", "playGame");
      break;
    case UPDATER_PAUSED:
      ShowDialog(m_errorTitle.c_str(), m_errorMessage.c_str(), "resume", "restart");
      break;
    default:
      break;
  }
  if (PUpdaterMenu* menu = GetMenu()) {
    // The log is visible while work goes on and gives way to the dialogs in the prompt, error and
    // paused states.
    const bool shown = state == UPDATER_CHECKING || state == UPDATER_CHECKING_CONNECTION ||
                       state == UPDATER_DOWNLOADING;
    if (shown) {
      menu->Enable();
    } else {
      menu->Disable();
    }
  }
}

// --- game state ---

PNODE_DESCRIPTION(PUpdaterGameState) {
  static constexpr PClassDescription kDescription{.typeName = "UpdaterGameState",
                                                  .scratchGets = true};
};
PNODE_DEFINE(PUpdaterGameState);

PNode* PUpdaterGameState::Clone(PNode* target) { return PCloneFromRows<PGameState>(*this, target); }

// The loading switches are set before the level is chosen, so that they are in force when it
// loads.
void PUpdaterGameState::StartDefaultLevel() {
  PGameState::StartDefaultLevel();
  PSettings* settings = GetSettings();
  settings->SetLoadBinaries(1);
  settings->SetLoadCharDictionary(1);
  CLogFile::Printf(g_pLogFile, 3,
                   settings->GetLoadCharDictionary() != 0 ? "Char dics on!" : "Char dics off!");
  settings->SetLoadLayerDictionary(1);
  settings->SetLoadTextureDictionary(1);
  SetCurrentLevelByName(kLevel);
}

// The base class is not called, so its layers are not added; screenLayers is left as it came.
void PUpdaterGameState::GetLevelLayers(PStringArray& layers, PStringArray& screenLayers) {
  layers.Add("commonScreenLayer");
}

// Swaps the updater's game state for a new campaign state while the updater's level is still
// running.
void PUpdaterGameState::StartGame() {
  IMainGroupView& mainGroup = GetMainGroupView();
  // Fetched before SetGameState below, which replaces it. When the current state is of another
  // type this is null, and the game starts without taking over a location.
  auto* updater = dynamic_cast<PUpdaterGameState*>(mainGroup.GetGameState());
  POstrelGameState* game = POstrelGameState::CreateNamed("GameState");
  mainGroup.SetGameState(game);
  game->Init();
  if (updater != nullptr) {
    // The running location goes on under the new state until the game's level replaces it.
    game->SetLevelLocation(updater->GetLevelLocationPtr());
    // The level is dropped before the cleanup; by then the location already belongs to the new
    // state.
    updater->SetCurrentLevel(nullptr);
    updater->FinalCleanup();
    // Its owner (the game master, which adopts the new state) deletes it.
  }
  game->LoadDistributionData();
}
