#pragma once
#include "platform/os/OsRegistry.h"

#include <cstdint>

// One row of a table that binds registry values to program variables; a table ends with a row
// whose name is null.
struct PRegistryValue {
  const char* name;
  uint32_t type;   // OS_REG_DWORD, OS_REG_SZ, ...
  void* variable;  // the program's storage
  int32_t size;    // bytes of the variable; after Read, the bytes the registry held
  uint32_t defaultValue;
};

// A registry key, created when missing.
class PRegistryKey {
 public:
  PRegistryKey(OsRegRoot root, const char* path);
  ~PRegistryKey() { Close(); }
  PRegistryKey(const PRegistryKey&) = delete;
  PRegistryKey& operator=(const PRegistryKey&) = delete;

  bool IsOpen() const { return m_open != 0; }
  void Close();

  // For each row: the default goes into the variable's first 32-bit word, then the stored value
  // (when there is one that fits) over it. Text values are left terminated within the variable.
  void Read(PRegistryValue* table);
  // Stores every row's variable under its name, type and size.
  void Write(const PRegistryValue* table);

 private:
  int32_t m_open = 0;
  OsRegKey m_key = nullptr;
};
