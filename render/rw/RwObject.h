#pragma once
#include <cstdint>

#include "core/PString.h"

class RwStream;

// Base of every Rw object: name, object-type word, user pointer, plugin type or type name,
// reference count, and the record header that opens every object record.
//
// Record header (32-bit little-endian): object-type word, plugin type (-2 when a type name
// follows), [type-name length n, n bytes], name length m, m bytes.
class RwObject {
 public:
  // Plugin type of an object whose type name names its engine class.
  static constexpr std::int32_t kPluginTypeName = -2;
  static constexpr std::int32_t kNoPluginType = -1;

  RwObject()
      : m_name(s_emptyName),
        m_userData(nullptr),
        m_objectType(0),
        m_pluginType(kNoPluginType),
        m_refCount(0) {}
  virtual ~RwObject();

  RwObject(const RwObject&) = delete;
  RwObject& operator=(const RwObject&) = delete;

  // Gives target this object's name and its type name (plugin type -2) or plugin type.
  // Returns target; null stays null.
  virtual RwObject* CopyInto(RwObject* target) const;
  // The record header. Each returns false when the stream failed (or, when reading, the
  // header runs past the bytes the stream has left); the object is then left as read so far.
  virtual bool StreamWrite(RwStream* stream) const;
  virtual bool StreamRead(RwStream* stream);
  virtual std::int32_t StreamSize() const;

  // An empty or null text gives the shared empty name; a name that fits is overwritten in
  // place, else a block of exactly length + 1 bytes is taken from the array heap.
  void SetName(const char* text);
  const char* GetName() const { return m_name; }
  // A non-empty type name sets the plugin type to -2.
  void SetTypeName(const char* text);
  const PString& GetTypeName() const { return m_typeName ? *m_typeName : s_emptyTypeName; }
  void SetPluginType(std::int32_t type) { m_pluginType = type; }
  std::int32_t GetPluginType() const { return m_pluginType; }

  // The object kind: the low byte of the object-type word.
  int GetType() const { return m_objectType & 0xFF; }
  std::int32_t GetObjectTypeWord() const { return m_objectType; }
  void SetObjectTypeWord(std::int32_t word) { m_objectType = word; }

  void SetUserData(void* pointer) { m_userData = pointer; }
  void* GetUserData() const { return m_userData; }

  // Holders take references; the holder that brings the count to 0 deletes the object.
  void AddRef() { ++m_refCount; }
  // Returns the new count; the object is gone when it is 0 or below.
  std::int32_t Release();
  // Drops a reference without deleting (a temporary reference taken by the object itself).
  void DropRef() { --m_refCount; }
  std::int32_t GetRefCount() const { return m_refCount; }

  // "RwObject: '<name>' PType: '<type name>'\n" into text; returns its characters.
  const char* Describe(PString& text) const;

  // True when a header write carries a type name.
  bool WritesTypeName() const {
    return m_pluginType == kPluginTypeName || !GetTypeName().IsEmpty();
  }
  bool HasSharedEmptyName() const { return m_name == s_emptyName; }

 protected:
  // The rest of the record header once its object-type word was read.
  bool StreamReadAfterWord(RwStream* stream, std::int32_t word);

 private:
  void FreeName();
  // The type name, made at its first use.
  PString& EditTypeName();

  static char s_emptyName[1];
  static const PString s_emptyTypeName;

  char* m_name;
  void* m_userData;
  PString* m_typeName = nullptr;  // null while the object has none (most objects)
  std::int32_t m_objectType;
  std::int32_t m_pluginType;
  std::int32_t m_refCount;
};
