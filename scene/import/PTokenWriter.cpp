/*
 * Builds a stream of tagged binary tokens in memory and writes it to disk in one go. String, Int
 * and Float each append a one-letter tag and the raw value, and the larger helpers are chains of
 * these calls.
 */
#include "scene/import/PTokenWriter.h"

#include <cstring>

#include "core/SFileFunctions.h"

void PTokenWriter::Raw(const void* data, std::size_t n) {
  m_bytes.append(static_cast<const char*>(data), n);
}

// The length counts no terminator and none is written: "DEF" becomes 's', the four bytes of 3,
// then D, E, F, eight bytes in all.
PTokenWriter& PTokenWriter::String(const char* text) {
  std::int32_t length = text != nullptr ? std::int32_t(std::strlen(text)) : 0;
  m_bytes.push_back('s');
  Raw(&length, 4);
  Raw(text, std::size_t(length));
  return *this;
}

PTokenWriter& PTokenWriter::Int(std::int32_t value) {
  m_bytes.push_back('i');
  Raw(&value, 4);
  return *this;
}

PTokenWriter& PTokenWriter::Float(float value) {
  m_bytes.push_back('f');
  Raw(&value, 4);
  return *this;
}

PTokenWriter& PTokenWriter::Vec3(const PVec3& v) { return Float(v.x).Float(v.y).Float(v.z); }

PTokenWriter& PTokenWriter::Rotation(const PVec3& axis, float angle) {
  return Vec3(axis).Float(angle);
}

PTokenWriter& PTokenWriter::Begin(const char* type, const char* name) {
  if (name != nullptr && name[0] != '\0') {
    String("DEF").String(name);
  }
  return String(type).String("{");
}

PTokenWriter& PTokenWriter::Use(const char* name) { return String("USE").String(name); }

bool PTokenWriter::Save(const char* fileName) const {
  SFileFunctions* files = GetFileFunctions();
  tagXF* file = files->open(fileName, "wb");
  if (file == nullptr) {
    return false;
  }
  // An empty buffer skips the write and still succeeds, since 0 equals 0. The file is closed
  // before the counts are compared, so a short write closes it too.
  int written = m_bytes.empty() ? 0 : files->write(m_bytes.data(), 1, int(m_bytes.size()), file);
  files->close(file);
  return written == int(m_bytes.size());
}
