#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/PBaseArray.h"
#include "core/PString.h"
#include "core/PStringArray.h"
#include "engine/PDNode.h"

// One player option: the values it can take, its default, and its current value with a
// snapshot for reverting. Its name is the node name.
class POptionDef : public PNode {
  PNODE_CLASS(POptionDef, PNode)

 public:
  POptionDef() = default;
  ~POptionDef() override = default;

  // A copy with the options, in-menu flag, default and needs-restart flag.
  PNode* Clone(PNode* target) override;

  PStringArray& GetOptions() { return m_options; }
  int GetInMenu() const { return m_inMenu; }
  void SetInMenu(bool on) { m_inMenu = on ? 1 : 0; }
  int GetNeedsRestart() const { return m_needsRestart; }
  void SetNeedsRestart(bool on) { m_needsRestart = on ? 1 : 0; }
  int GetUpdateValueImmediately() const { return m_updateImmediately; }
  void SetUpdateValueImmediately(bool on) { m_updateImmediately = on ? 1 : 0; }
  const char* GetDefault() const { return m_default.c_str(); }
  void SetDefault(const char* value) { m_default = value != nullptr ? value : ""; }
  const char* GetValue() const { return m_value.c_str(); }
  void SetValue(const char* value) { m_value = value != nullptr ? value : ""; }
  const char* GetInitialValue() const { return m_initialValue.c_str(); }
  void SetInitialValue(const char* value) { m_initialValue = value != nullptr ? value : ""; }

 private:
  PStringArray m_options;
  int m_inMenu = 1;
  int m_needsRestart = 0;
  int m_updateImmediately = 0;
  PString m_default;
  PString m_value;
  PString m_initialValue;
};

// A named group of option definitions (owned), listed together in the options menu.
class POptionCategory : public PNode {
  PNODE_CLASS(POptionCategory, PNode)

 public:
  POptionCategory() = default;
  ~POptionCategory() override;

  void AddOptionDef(POptionDef* def);
  // Takes the definition out of the list (not deleted).
  void RemoveOptionDef(POptionDef* def) { m_defs.Remove(def); }
  POptionDef* FindOptionDef(const char* name) const { return m_defs.FindByName(name); }
  PBaseArray<POptionDef>& GetOptionDefs() { return m_defs; }
  // The localised menu title "/global/menuOptions/<name>/title", or null.
  const char* GetTitle() const;

 private:
  PBaseArray<POptionDef> m_defs;
};

// The player's options: categories (owned) of option definitions loaded from
// "resources/options/optiondefs.xml", their values kept in "options.xml" in the save folder and
// applied to the engine as they are set. One is registered per process: the most recently
// made. Main thread only.
class POptionsMaster : public PDNode {
  PNODE_CLASS(POptionsMaster, PDNode)

 public:
  static constexpr const char* kDefinitionsFile = "resources/options/optiondefs.xml";
  static constexpr const char* kOptionsFile = "options.xml";
  static constexpr int kOptionsEventGroup = 10011;
  static constexpr int kEventStaticLODChanged = 120001;
  // Bounds of the stored options read from the player's file.
  static constexpr int kMaxStoredOptions = 256;
  static constexpr int kMaxStoredText = 127;
  static constexpr long kMaxOptionsFileBytes = 1024 * 1024;

  // Registers itself as the process's options master.
  POptionsMaster();
  // Clears the registration when it is this master; the categories go with it.
  ~POptionsMaster() override;

  // A new master of the same name.
  PNode* Clone(PNode* target) override;

  // The first definition of that exact name, searching the categories in order, or null.
  POptionDef* FindOptionDef(const char* name) const;
  POptionCategory* FindCategory(const char* name) const { return m_categories.FindByName(name); }
  void AddCategory(POptionCategory* category);
  PBaseArray<POptionCategory>& GetCategories() { return m_categories; }

  // Sets the option's value and applies it; nothing when the value is unchanged and not
  // forced, or when a display option's value is not one it can take (logged). The definition
  // ("Resolution" for "Monitor"), or null for an unknown name.
  POptionDef* SetOptionValue(const char* name, const char* value, int forced);
  // Once per master: the definitions, then the stored options or (first run, or an empty or
  // unreadable file) every default, the controls from the settings, and a fresh file.
  void LoadOptionDefs();
  // Applies the stored options that name a definition, in file order, then the defaults of
  // those still empty; 0 when nothing is stored.
  int ApplyStoredOptions();
  // Reads the player's file into the stored options (emptied first); 0 when it is missing or
  // malformed. Elements of an unknown option, without text or with a longer name or value
  // than kMaxStoredText, and more than kMaxStoredOptions, are left out (logged).
  int LoadOptionsFile();
  // Writes every definition's current value, in category and definition order, to the
  // player's file (through a temporary name); false when it could not be written.
  bool SaveOptionsFile();
  // Every definition's initial value := its value.
  void StoreInitialValues();
  // Every definition back to its initial value (forced).
  void ApplyAllOptions();
  void GetOptionNamesAndValues(PStringArray& names, PStringArray& values);
  // The player's options file: save folder + "options.xml" with the platform suffix.
  static PString GetOptionsPath();

  const std::vector<std::pair<std::string, std::string>>& GetStoredOptions() const {
    return m_stored;
  }
  void SetGamepadPresent(int present) { m_gamepadPresent = present; }
  int GetGamepadPresent() const { return m_gamepadPresent; }

  // The monitor names and the index of the current monitor; the current monitor's mode names
  // and the index of the current mode (-1 none). Built by LoadOptionDefs and "Monitor".
  const PStringArray& GetMonitorNames() const { return m_monitorNames; }
  int GetCurrentMonitor() const { return m_currentMonitor; }
  const PStringArray& GetModeNames() const { return m_modeNames; }
  int GetCurrentMode() const { return m_currentMode; }
  // The current mode's name, "" without one.
  const char* GetCurrentModeName() const;
  const char* GetCurrentMonitorName() const;

 private:
  void ApplyDefaults();
  // "Monitor", "Resolution" and "AntiAliasing" take only a listed monitor's number (from 1),
  // a mode "%dx%d %d-bit %d Hz" in range, and "off" or "x2" to "x16"; others take anything.
  bool IsValidValue(const char* name, const char* value) const;
  // The monitor number of a value, 0 for none listed.
  int MonitorNumber(const char* value) const;
  // "Monitor" with a valid value: that monitor becomes current, with its modes in
  // "Resolution". The "Resolution" definition.
  POptionDef* SelectMonitor(const char* value);
  void RebuildModeList();

  PBaseArray<POptionCategory> m_categories;
  std::vector<std::pair<std::string, std::string>> m_stored;
  bool m_storedRead = false;
  int m_gamepadPresent = 0;
  PStringArray m_monitorNames;
  int m_currentMonitor = 0;
  PStringArray m_modeNames;
  int m_currentMode = -1;
};

// The process's options master, or null.
POptionsMaster* GetOptionsMaster();
