#pragma once
#include <cstdint>
#include <string>

#include "core/PQuat.h"
#include "core/PVector.h"

// Writes token scene files: 's' int32 length and text, 'i' int32, 'f' float32, all
// little-endian. The helpers write the node headers and punctuation the reader expects.
// Used by tests and the content tools; the bytes are kept in memory until Save.
class PTokenWriter {
 public:
  PTokenWriter& String(const char* text);
  PTokenWriter& Int(std::int32_t value);
  PTokenWriter& Float(float value);
  PTokenWriter& Bool(bool value) { return Int(value ? 1 : 0); }
  PTokenWriter& Vec3(const PVec3& v);
  PTokenWriter& Vec3(float x, float y, float z) { return Vec3(PVec3{x, y, z}); }
  // Axis, then angle in radians.
  PTokenWriter& Rotation(const PVec3& axis, float angle);

  // "DEF" name type "{"; with a null or empty name, type "{" (an unnamed node).
  PTokenWriter& Begin(const char* type, const char* name = nullptr);
  PTokenWriter& End() { return String("}"); }
  PTokenWriter& Use(const char* name);
  PTokenWriter& ListEnd() { return String("]"); }
  // A field name.
  PTokenWriter& Field(const char* name) { return String(name); }

  const std::string& GetBytes() const { return m_bytes; }
  void Clear() { m_bytes.clear(); }
  // Writes the bytes to a disk file through the file functions; true when all were written.
  bool Save(const char* fileName) const;

 private:
  void Raw(const void* data, std::size_t n);

  std::string m_bytes;
};
