/*
 * Drives the script-side editor tools by sending commands to the Python master, and keeps the list
 * of highlighted nodes. StartTorvaConsole extends the search path before InitTorvaEditor runs the
 * tool script; the later level and clean-up commands are sent only once m_initialised is set. The
 * list pairs each raw pointer with a serial at the same index, so deleted nodes can be recognised
 * when the list is read.
 */
#include "engine/script/PEditorMaster.h"

#include "core/PDataPaths.h"
#include "core/PString.h"
#include "engine/PEventTypes.h"
#include "engine/PNodeDescription.h"
#include "engine/PNodeHandle.h"
#include "engine/PSettings.h"
#include "engine/script/PPythonMaster.h"

PNODE_DESCRIPTION(PEditorMaster) {
  // A "PNodeArray" handle on the list reads deleted objects as None and keeps the serials
  // beside the pointers in step.
  struct HighlightOps : PScriptBaseArrayOps<PNode, 1> {
    // The row below binds these operations to GetHighlightedObjects, so the array is a
    // PHighlightList and the downcast holds.
    static PHighlightList& L(void* array) { return static_cast<PHighlightList&>(A(array)); }
    static PNode* Get(void* array, int index) { return L(array).Live(index); }
    static void Reset(void* array, PNode*) { L(array).RemoveAll(); }
    static int IndexOf(void* array, const PNode* node) { return L(array).Find(node); }
    static void RemoveAt(void* array, PNode*, int index) { L(array).RemoveEntry(index); }
    // Goes to the list directly and not through AddHighlightedObject, so an append through the
    // handle leaves m_changed as it is.
    static bool Add(void* array, PNode*, PNode* node) {
      L(array).Append(node);
      return true;
    }
    static constexpr PScriptArrayOps kOps{&Count,    &Get, &Reset,       &IndexOf,
                                          &RemoveAt, &Add, &ElementClass};
  };
  static constexpr PClassRow kRows[] = {
      Attr::NodeList<&PEditorMaster::GetHighlightedObjects, &PEditorMaster::AppendHighlighted>(
          "HighlightedObjects"),
      Script::NodeArray<&PEditorMaster::GetHighlightedObjects, HighlightOps>(
          "GetHighlightedObjects"),
      Script::Method<&PEditorMaster::HighlightedObjectsHaveChanged>(
          "HighlightedObjectsHaveChanged"),
      Script::Action<&PEditorMaster::AddHighlightedObject>("AddHighlightedObject"),
      Script::Action<&PEditorMaster::RemoveHighlightedObject>("RemoveHighlightedObject"),
  };
  static constexpr PClassDescription kDescription{
      .typeName = "EditorMaster",
      .rows = kRows,
      .chain = kChainEnd,
  };
};
PNODE_DEFINE(PEditorMaster);

namespace {

// The tools' folders below the executable's folder.
constexpr const char* kPythonTools = "../utilities/python/";
constexpr const char* kWxTools = "../utilities/wxPython/";

// Joins the pieces as they are, so the executable path must end in a slash: with "lib/" as b,
// kWxTools gives "../utilities/wxPython/lib/" after it.
PString ExecutableFolderPlus(const char* a, const char* b = "") {
  PString path = GetExecutablePath();
  path += a;
  path += b;
  return path;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The highlighted list

void PHighlightList::Append(PNode* node) {
  // Capacity runs 0, 1, 2, 4: the third append finds 2 of 2 used and grows to 4.
  if (m_count == m_capacity) {
    SetCapacity(m_capacity > 0 ? m_capacity * 2 : 1);
  }
  if (m_count == m_capacity) {
    return;  // the block could not grow
  }
  // The serial goes in first and its count is checked, because the pointer array already has room.
  // If the serial cannot be stored, neither array changes and the indices stay in step.
  const int before = m_serials.GetCount();
  m_serials.Add(node != nullptr ? node->GetSerial() : 0);
  if (m_serials.GetCount() == before) {
    return;
  }
  Add(node);
}

// Both arrays lose the same index; otherwise the later pointers would be checked against other
// nodes' serials.
void PHighlightList::RemoveEntry(int index) {
  RemoveAt(index);
  m_serials.RemoveAt(index);
}

void PHighlightList::RemoveAll() {
  Clear();
  m_serials.Clear();
}

PNode* PHighlightList::Live(int index) const {
  PNode* node = GetAt(index);
  // The node may already be freed, so its pointer is only compared with what the serial finds,
  // never dereferenced.
  return node != nullptr && PLiveNodes::Find(m_serials[index]) == node ? node : nullptr;
}

int PHighlightList::Find(const PNode* node) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (Live(i) == node) {
      return i;
    }
  }
  return -1;
}

void PHighlightList::DropDeleted() {
  // Runs from the end so that a removal does not shift entries still to be visited. Serial 0 marks
  // an entry that was null when added, and such entries stay.
  for (int i = GetCount() - 1; i >= 0; --i) {
    if (m_serials[i] != 0 && Live(i) == nullptr) {
      RemoveEntry(i);
    }
  }
}

// ---------------------------------------------------------------------------------------
// The editor master

void PEditorMaster::FinalCleanup() {
  GetSettings()->SetShowAssertDialogWindow(1);
  if (m_initialised != 0) {
    GetPythonMaster()->RunCommand("CleanupTorvaEditor()");
  }
  PDNode::FinalCleanup();
}

int PEditorMaster::OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) {
  if (eventId == eOCharRefEvent::eDeleted && sender != nullptr) {
    // Append accepts duplicates, so the search repeats until none is left. Find matches only while
    // the sender is still registered as live; an entry it misses goes in DropDeleted.
    for (int i = m_highlighted.Find(sender); i >= 0; i = m_highlighted.Find(sender)) {
      m_highlighted.RemoveEntry(i);
    }
  }
  return PDNode::OnEvent(groupId, eventId, sender, parameter);
}

void PEditorMaster::StartTorvaConsole() {
  PPythonMaster* python = GetPythonMaster();
  // Each folder joins the search path as a string object: no command text is built from it.
  python->AddSearchPath(ExecutableFolderPlus(kPythonTools).c_str());
  python->AddSearchPath(GetDataRootPath());
  python->AddSearchPath(ExecutableFolderPlus(kWxTools, "lib/").c_str());
  python->AddSearchPath(ExecutableFolderPlus(kWxTools).c_str());
  python->AddSearchPath(ExecutableFolderPlus(kPythonTools, "DLLs/").c_str());
  // The search paths above are added whatever this setting says; only opening the console depends
  // on it.
  if (GetSettings()->GetStartWithTorvaConsole() == 0) {
    return;
  }
  InitTorvaEditor();
  if (m_initialised != 0) {
    python->RunCommand("StartTorvaConsole()");
  }
}

void PEditorMaster::InitTorvaEditor() {
  if (m_initialised != 0) {
    return;
  }
  PPythonMaster* python = GetPythonMaster();
  python->RunFile(ExecutableFolderPlus(kPythonTools, "torvaConsole.py").c_str());
  // Set before the command, so a call back into this method from the script returns at once. It
  // does not depend on how RunFile went, so the tool script is not run a second time.
  m_initialised = 1;
  python->RunCommand("InitTorvaEditor()");
}

void PEditorMaster::OnLevelInit() {
  // The functions called below are defined by the tool script, so without it the commands would
  // fail.
  if (m_initialised == 0) {
    return;
  }
  PPythonMaster* python = GetPythonMaster();
  python->RunCommand("TorvaEditorLevelInit()");
  if (GetSettings()->GetStartWithTorvaEditor() != 0) {
    python->RunCommand("StartTorvaEditor()");
  }
}

void PEditorMaster::OnLevelCleanup() {
  if (m_initialised != 0) {
    GetPythonMaster()->RunCommand("CloseTorvaEditor()");
  }
  // Emptied even without the tools, since nodes can be added to the list before they are
  // initialised.
  m_highlighted.RemoveAll();
}

void PEditorMaster::AddHighlightedObject(PNode* node) {
  m_highlighted.Append(node);
  // The flag lasts only until the next FrameMove, so readers have to ask before then.
  m_changed = 1;
}

void PEditorMaster::RemoveHighlightedObject(PNode* node) {
  // A null node takes out the first entry that reads as null, including one whose object was
  // deleted.
  const int index = m_highlighted.Find(node);
  if (index < 0) {
    return;
  }
  m_highlighted.RemoveEntry(index);
  m_changed = 1;
}

PHighlightList& PEditorMaster::GetHighlightedObjects() {
  // Until this runs, GetHighlightedCount still includes entries whose object is gone.
  m_highlighted.DropDeleted();
  return m_highlighted;
}

PEditorMaster* GetEditorMaster() {
  static PEditorMaster master;
  return &master;
}
