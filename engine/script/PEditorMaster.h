#pragma once
#include <cstdint>

#include "core/PBaseArray.h"
#include "core/PStdArray.h"
#include "engine/PDNode.h"

// The highlighted objects: node pointers, each with the serial it had when listed (0 for a
// null entry), so an object deleted meanwhile reads as null.
class PHighlightList : public PBaseArray<PNode> {
 public:
  // Grows by doubling (1 from empty).
  void Append(PNode* node);
  void RemoveEntry(int index);
  void RemoveAll();
  // The entry while its object lives, else null.
  PNode* Live(int index) const;
  // The first entry that reads as node (null matches null and deleted entries); -1 when none.
  int Find(const PNode* node) const;
  // Drops the entries whose object was deleted.
  void DropDeleted();

 private:
  PStdArray<std::uint64_t> m_serials;
};

// The global node that starts the script-side console and editor tools (defined in
// "__main__" by "torvaConsole.py") and keeps the list of highlighted objects they work on.
// Main thread only.
class PEditorMaster : public PDNode {
  PNODE_CLASS(PEditorMaster, PDNode)

 public:
  // Turns the setting ShowAssertDialogWindow on; when initialised, "CleanupTorvaEditor()".
  void FinalCleanup() override;
  // Clears the changed flag.
  void FrameMove(float dt) override { m_changed = 0; }
  // "eDeleted" of a character reference takes the sender out of the list (the changed flag
  // is not touched); then every event is handled as by a dynamic node.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;

  // At engine start: the tool folders (below the executable's folder) and the data root
  // join the interpreter's search path; with StartWithTorvaConsole on, InitTorvaEditor and,
  // once initialised, "StartTorvaConsole()".
  void StartTorvaConsole();
  // Once: runs "torvaConsole.py" from the tools' python folder, then "InitTorvaEditor()".
  void InitTorvaEditor();
  // After the level's initialisation: "TorvaEditorLevelInit()", then "StartTorvaEditor()"
  // with StartWithTorvaEditor on; nothing before InitTorvaEditor.
  void OnLevelInit();
  // The level's final clean-up: "CloseTorvaEditor()" when initialised; the list is emptied.
  void OnLevelCleanup();

  // Appends the node (null gives a null entry) and sets the changed flag.
  void AddHighlightedObject(PNode* node);
  // Removes the node's first occurrence and sets the changed flag; nothing when absent.
  void RemoveHighlightedObject(PNode* node);
  int HighlightedObjectsHaveChanged() const { return m_changed; }
  int IsInitialised() const { return m_initialised; }

  // The list, after the entries whose object was deleted were dropped.
  PHighlightList& GetHighlightedObjects();
  int GetHighlightedCount() const { return m_highlighted.GetCount(); }
  PNode* GetHighlighted(int index) const { return m_highlighted.Live(index); }

  // The "HighlightedObjects" attribute: appends without touching the changed flag.
  void AppendHighlighted(PNode* node) { m_highlighted.Append(node); }

 private:
  int m_initialised = 0;
  PHighlightList m_highlighted;
  int m_changed = 0;
};

// The editor master of the program (built on first use).
PEditorMaster* GetEditorMaster();
