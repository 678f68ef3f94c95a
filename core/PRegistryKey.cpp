/*
 * Moves a table of variables to and from one registry key. The constructor opens or creates the
 * key, and Read and Write walk the rows up to the one with a null name, doing nothing if the key
 * is not open. Size links the two: Read sets it to the length found, and Write stores that many
 * bytes.
 */
#include "core/PRegistryKey.h"

#include <cstring>

PRegistryKey::PRegistryKey(OsRegRoot root, const char* path) {
  m_open = OsRegCreateKey(root, path, &m_key) == OS_REG_SUCCESS ? 1 : 0;
}

void PRegistryKey::Close() {
  if (!m_open) {
    return;
  }
  OsRegCloseKey(m_key);
  m_key = nullptr;
  m_open = 0;
}

void PRegistryKey::Read(PRegistryValue* table) {
  if (!m_open || !table) {
    return;
  }
  for (PRegistryValue* row = table; row->name; ++row) {
    if (!row->variable || row->size < 0) {
      continue;
    }
    const uint32_t capacity = static_cast<uint32_t>(row->size);
    // The default goes in before the query, cut to the variable's size if that is under 4 bytes.
    std::memcpy(row->variable, &row->defaultValue, capacity < 4 ? capacity : 4);
    uint32_t size = capacity;
    // A value larger than the variable is not read, and the row keeps the variable's size, so
    // that a later Write never reads beyond the variable.
    if (OsRegQueryValue(m_key, row->name, nullptr, row->variable, &size) != OS_REG_SUCCESS) {
      continue;
    }
    row->size = static_cast<int32_t>(size);
    if ((row->type == OS_REG_SZ || row->type == OS_REG_EXPAND_SZ) && capacity > 0) {
      char* text = static_cast<char*>(row->variable);
      // Stored text may lack a terminator. With capacity 8, 5 bytes get one at index 5, while 8
      // bytes lose their last to it.
      if (!memchr(text, 0, size)) {
        text[size < capacity ? size : capacity - 1] = 0;
      }
    }
  }
}

void PRegistryKey::Write(const PRegistryValue* table) {
  if (!m_open || !table) {
    return;
  }
  for (const PRegistryValue* row = table; row->name; ++row) {
    if (!row->variable || row->size < 0) {
      continue;
    }
    OsRegSetValue(m_key, row->name, row->type, row->variable, static_cast<uint32_t>(row->size));
  }
}
