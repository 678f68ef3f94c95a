/*
 * Keeps the name, type name and reference count shared by Rw objects, and reads and writes their
 * record header. A name is either the shared empty string or an owned heap block, told apart by
 * address. The write, size and read methods must agree on the header layout, so a change to one
 * needs the same change in the others.
 */
#include "render/rw/RwObject.h"

#include <cstring>

#include "core/MemMgr/MemMgr.h"
#include "render/rw/RwStream.h"

// Compared by address and never freed; a separate empty string would not be recognised as this
// one.
char RwObject::s_emptyName[1] = {'\0'};
const PString RwObject::s_emptyTypeName;

RwObject::~RwObject() {
  FreeName();
  delete m_typeName;
}

PString& RwObject::EditTypeName() {
  if (m_typeName == nullptr) {
    m_typeName = new PString;
  }
  return *m_typeName;
}

void RwObject::FreeName() {
  if (m_name != s_emptyName) {
    PHeapManager::Free(m_name);
  }
  m_name = s_emptyName;
}

void RwObject::SetName(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length == 0) {
    FreeName();
    return;
  }
  // Only the current name's length is known, not its block's size: after "abcdef" is shortened to
  // "ab", setting "abcd" takes a new block.
  if (m_name == s_emptyName || std::strlen(m_name) < length) {
    char* block = static_cast<char*>(PHeapManager::Alloc(length + 1, PHEAP_ARRAYS));
    if (block == nullptr) {
      return;  // quiet failure: the old name stays
    }
    FreeName();
    m_name = block;
  }
  std::memcpy(m_name, text, length + 1);
}

void RwObject::SetTypeName(const char* text) {
  if (m_typeName == nullptr && (text == nullptr || text[0] == '\0')) {
    return;
  }
  EditTypeName() = text;
  // Emptying the type name leaves the plugin type alone, so a -2 stays and an empty type name is
  // still written.
  if (!m_typeName->IsEmpty()) {
    m_pluginType = kPluginTypeName;
  }
}

RwObject* RwObject::CopyInto(RwObject* target) const {
  if (target == nullptr) {
    return nullptr;
  }
  target->SetName(m_name);
  if (!GetTypeName().IsEmpty()) {
    target->m_pluginType = kPluginTypeName;
    target->EditTypeName() = *m_typeName;
  } else {
    target->m_pluginType = m_pluginType;
  }
  return target;
}

bool RwObject::StreamWrite(RwStream* stream) const {
  bool named = WritesTypeName();
  bool ok = stream->WriteInt32(m_objectType);
  ok = ok && stream->WriteInt32(named ? kPluginTypeName : m_pluginType);
  if (named) {
    ok = ok && stream->WriteString(GetTypeName().c_str());
  }
  return ok && stream->WriteString(m_name);
}

bool RwObject::StreamRead(RwStream* stream) {
  std::int32_t word = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  return StreamReadAfterWord(stream, word);
}

bool RwObject::StreamReadAfterWord(RwStream* stream, std::int32_t word) {
  std::int32_t plugin = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  // Only the low byte, the object kind, comes from the stream: 0x1200 held and 0x3405 read give
  // 0x1205.
  m_objectType =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(m_objectType) & 0xFFFFFF00u) |
                                (static_cast<std::uint32_t>(word) & 0xFFu));
  m_pluginType = plugin;
  if (plugin == kPluginTypeName && !stream->ReadString(EditTypeName())) {
    return false;
  }

  // A length below 1 is the shared empty name, as for the type name.
  const std::int32_t length = stream->ReadInt32();
  if (stream->HasError()) {
    return false;
  }
  // From here a failure leaves the object with the empty name, not its old one.
  FreeName();
  if (length < 1) {
    return true;
  }
  // Checked before allocating, so a damaged length cannot ask for a huge block.
  if (std::uint32_t(length) > stream->BytesLeft()) {
    stream->SetError("stored length or count runs past the end");
    return false;
  }
  char* block = static_cast<char*>(PHeapManager::Alloc(size_t(length) + 1, PHEAP_ARRAYS));
  if (block == nullptr) {
    stream->SetError("no memory for an object name");
    return false;
  }
  if (!stream->ReadBytes(block, std::uint32_t(length))) {
    PHeapManager::Free(block);
    return false;
  }
  block[length] = '\0';
  m_name = block;
  return true;
}

std::int32_t RwObject::StreamSize() const {
  // The 8 bytes are the object-type and plugin words; the type name is added under the same test
  // StreamWrite uses.
  std::int32_t size = 8 + RwStream::StringSize(m_name);
  if (WritesTypeName()) {
    size += RwStream::StringSize(GetTypeName().c_str());
  }
  return size;
}

std::int32_t RwObject::Release() {
  // The count is kept in a local because the member is gone after the delete. A new object starts
  // at 0, so releasing it without an AddRef gives -1 and deletes it.
  std::int32_t left = --m_refCount;
  if (left <= 0) {
    delete this;
  }
  return left;
}

const char* RwObject::Describe(PString& text) const {
  text.Format("RwObject: '%s' PType: '%s'\n", m_name, GetTypeName().c_str());
  return text.c_str();
}
