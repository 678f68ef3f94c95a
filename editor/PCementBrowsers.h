#pragma once
#include "core/PBaseArray.h"
#include "core/PString.h"
#include "engine/PNodeHandle.h"
#include "gamemodule/PCementMenuBases.h"

class PCementAttribute;
class PCementCharDef;
class PCementLevel;
class PCharInfoCategory;
class PEntity;
class PMenuItemAttrEditor;

// The list menus the creator walks (category, definition, entity type) and the two menus that
// edit values in place (an entity's attributes, the mission set-up). Each is a node browser on
// a menu model of the editor level. Main thread only.

// The char categories of the level that the editor offers. A choice closes the menu; back
// closes it with nothing chosen.
class PCementMenuCategoryBrowser : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuCategoryBrowser, PCementMenuNodeBrowser)

 public:
  PCementMenuCategoryBrowser();
  PNode* Clone(PNode* target) override;
  // The browser's, then no next button.
  void InitOnce(PDNode* group) override;
  // The browser's; on TRANSITION_IN the list anew and nothing chosen.
  void OnStateChanged() override;

  // Every editor category of the level characters shown in the browser, in level order.
  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  void OnNext() override;
  void OnBack() override;
  // Named after the category, the icon of its first definition.
  void AddNodeEntry(PNode* node) override;

  // The list: the editor categories among them shown in the browser, in order.
  void CollectCategories(const PBaseArray<PCharInfoCategory>& categories);
  // The chosen category, or null.
  PCharInfoCategory* GetSelectedCategory() const;
  const PBaseArray<PNode>& GetCategories() const { return m_categories; }

 private:
  PBaseArray<PNode> m_categories;
  PString m_text;
};

// The definitions of one category that the editor offers; R chooses one at random.
class PCementMenuCharrefBrowser : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuCharrefBrowser, PCementMenuNodeBrowser)

 public:
  // DirectInput's R.
  static constexpr int kKeyRandom = 19;

  PCementMenuCharrefBrowser();
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  // The browser's; then R going down, while the menu is not DISABLED, chooses at random.
  void FrameMove(float dt) override;
  // The browser's; on TRANSITION_IN the entries anew and nothing chosen.
  void OnStateChanged() override;

  // The definition list while a category is set, else none.
  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  // The random choice's hint, then the chosen definition's name and help.
  const char* GetSelectedText(PNode* node) override;
  void OnNext() override;
  void OnBack() override;
  // Named after the definition; a char definition's own icon.
  void AddNodeEntry(PNode* node) override;

  // The category's definitions shown in the browser; in a category with a level grid only
  // the char definitions with a footprint pattern (built on demand).
  void SetCategory(PCharInfoCategory* category);
  PCharInfoCategory* GetCategory() const { return m_category; }
  // A random definition of the list chosen and confirmed; nothing for an empty list.
  void SelectRandom();
  const PBaseArray<PNode>& GetDefinitions() const { return m_definitions; }

 private:
  PCharInfoCategory* m_category = nullptr;
  PBaseArray<PNode> m_definitions;
  PString m_text;
};

// The entity types a char definition may bring along. With none or one it closes itself as
// soon as it shows, accepted (with that type chosen).
class PCementMenuEntityBrowser : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuEntityBrowser, PCementMenuNodeBrowser)

 public:
  PCementMenuEntityBrowser();
  PNode* Clone(PNode* target) override;
  void InitOnce(PDNode* group) override;
  // The browser's; on TRANSITION_IN nothing chosen and the entries anew, then the closing
  // with none or one type.
  void OnStateChanged() override;

  void BeginRefill() override;
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  // Accepted, closed.
  void OnNext() override;
  // Not accepted, closed.
  void OnBack() override;

  // The definition and its entity types: each name of its Entities that the level's entity
  // list defines, in order.
  void SetCharDef(PCementCharDef* definition);
  void BuildEntityList();
  PCementCharDef* GetCharDef() const { return m_charDef; }
  const PBaseArray<PNode>& GetEntityTypes() const { return m_entityTypes; }
  int GetAccepted() const { return m_accepted; }

 private:
  PCementCharDef* m_charDef = nullptr;
  PBaseArray<PNode> m_entityTypes;
  int m_accepted = 0;
  PString m_text;
};

// The editable attributes of one placed entity, as the level's editor attribute lists
// describe them; the chosen one is edited in the row "attrEditor0", and each change shows in
// its entry at once.
class PCementMenuAttributeEditor : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuAttributeEditor, PCementMenuNodeBrowser)

 public:
  // DirectInput's Return and S close the menu as next does.
  static constexpr int kKeysNext[2] = {28, 31};

  PCementMenuAttributeEditor();
  PNode* Clone(PNode* target) override;
  // The browser's, then the row.
  void PostInitOnce(PDNode* group) override;
  // The browser's; then, while enabled, Return or S runs next.
  void FrameMove(float dt) override;
  // While enabled: a chosen entry is edited in the row, a value change refreshes its entry;
  // then the browser's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  // The browser's; on TRANSITION_IN nothing chosen and the entries anew.
  void OnStateChanged() override;

  // The records of every attribute list that applies to the entity's name.
  void BeginRefill() override;
  // The attribute's name and its value.
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  // Accepted, closed, the editor back to editing.
  void OnNext() override;
  // Not accepted, closed; an editor in its menu state back to editing.
  void OnBack() override;
  int ChoosesOnSelect() override { return 0; }

  // The entity, an empty list, the row unbound, the first entry selected.
  void SetEntity(PEntity* entity);
  // The row bound to the record's behaviour of the entity (a record only, with an entity).
  void EditAttribute(PNode* node);
  PEntity* GetEntity() const;
  const PBaseArray<PNode>& GetAttributes() const { return m_attributes; }
  PMenuItemAttrEditor* GetRow() const { return m_row; }
  int GetAccepted() const { return m_accepted; }

 private:
  PMenuItemAttrEditor* m_row = nullptr;
  PNodeHandle<PDNode> m_entity;
  PBaseArray<PNode> m_attributes;
  int m_accepted = 0;
  PString m_text;
};

// The mission values of the edited level: the contract reward, the two rank scores, the
// failure time-out and the quantity and cost of each start item, edited in the rows
// "attrEditor0" and "attrEditor1".
class PCementMenuMissionSetup : public PCementMenuNodeBrowser {
  PNODE_CLASS(PCementMenuMissionSetup, PCementMenuNodeBrowser)

 public:
  static constexpr const char* kContractReward = "ContractReward";
  static constexpr const char* kRankScores = "RankScores";
  static constexpr const char* kTimeout = "MissionFailedTimeoutSecs";
  static constexpr const char* kStartItems = "StartItems";

  PCementMenuMissionSetup();
  // The entries and the descriptors go.
  ~PCementMenuMissionSetup() override;
  PNode* Clone(PNode* target) override;
  // The browser's, then the two rows and their descriptors.
  void PostInitOnce(PDNode* group) override;
  void FrameMove(float dt) override;
  // A chosen entry, while enabled, binds the rows; then the browser's.
  int OnEvent(int groupId, int eventId, PDNode* sender, PEventParameter* parameter) override;
  void OnStateChanged() override;

  // BuildEntries of the current level record.
  void BeginRefill() override;
  // Once, with a record: its mission (given one when it has none) and the entries of its
  // values and start items.
  void BuildEntries(PCementLevel* record);
  const char* GetNodeText(PNode* node) override;
  const char* GetSelectedText(PNode* node) override;
  // Closed, the editor back to editing.
  void OnNext() override;
  void OnBack() override;
  int ChoosesOnSelect() override { return 0; }

  // The rows bound for the entry of that name (both unbound first); nothing without a
  // mission.
  void BindEntry(const char* name);
  // The start item of that name among the mission's StartItems, or null.
  PNode* FindStartItem(const char* name) const;
  PNode* GetMission() const { return m_mission; }
  const PBaseArray<PNode>& GetEntries() const { return m_entries; }
  PMenuItemAttrEditor* GetRow(int index) const { return m_rows[index]; }
  PCementAttribute* GetDescriptor(int index) const { return m_descriptors[index]; }

 private:
  // Row i bound to the node's attribute with the step and the list element (-1: none).
  void Bind(int row, PNode* node, const char* attribute, float step, int element);

  PMenuItemAttrEditor* m_rows[2] = {};
  PCementAttribute* m_descriptors[2] = {};
  PBaseArray<PNode> m_entries;
  PNode* m_mission = nullptr;
  PString m_text;
};
