// Writes the seed files of the stream fuzz targets: node records, strings, string arrays
// and Rw headers for fuzz_pstream_records; token files for fuzz_token_file.
//   make_stream_seeds <records folder> <token folder>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/PQuat.h"
#include "render/stream/PStream.h"
#include "core/PStringArray.h"
#include "core/PVector.h"
#include "render/rw/RwObject.h"

namespace {

// Creates or truncates the file, and reports a short write or a failed close as false.
bool Save(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    return false;
  }
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Ends the life of a memory stream: its buffer goes to disk only if no earlier write set the error
// state. The buffer is read before Close, and Close runs on failure too, so callers write nothing
// to the stream afterwards.
bool SaveStream(PStream& s, const std::string& path) {
  bool ok = !s.HasError() && Save(path, s.GetMemory().data, s.GetMemory().size);
  s.Close();
  return ok;
}

// Puts the one-byte selector in front of a step or token; the value must follow directly.
void Op(PStream& s, uint8_t op) { s.Write(&op, 1); }

// Every step the records target picks with its leading byte, in one file.
bool WriteRecords(const std::string& path, bool byName) {
  PStream s;
  s.OpenWriteMemory();
  s.SetWriteNames(byName);
  Op(s, 0);
  // The size passed covers the header and its payload, here the 4 bytes of the int 7. The header
  // part is asked for because its length can depend on whether names are written.
  s.WriteRecordHeader(12, "Node", s.GetRecordHeaderSize("Node") + 4);
  s.WriteInt(7);
  Op(s, 1);
  // Names are off from here on, whatever byName says, so the second record has the same form in
  // both files. Its size is 8 for the header plus 8 for an int and a float.
  s.SetWriteNames(false);
  s.WriteRecordHeader(3, "Group", 8 + 8);
  s.WriteInt(1);
  s.WriteFloat(2.0f);
  Op(s, 2);
  s.WriteString("abc");
  Op(s, 3);
  PStringArray array;
  array.Add("ab");
  array.Add("c");
  array.Write(&s);
  Op(s, 4);
  RwObject object;
  object.SetName("frame");
  // Besides the first record header, this type name is the only thing byName changes.
  if (byName) {
    object.SetTypeName("Mesh");
  }
  object.StreamWrite(s.GetRwStream());
  Op(s, 5);
  const int32_t ints[] = {2, 5, 6};
  s.WriteInts(ints, 3);
  Op(s, 6);
  // One selector covers all four writes up to the end: vector, quaternion, three shorts and a
  // float.
  s.WriteVec3(PVec3{1.0f, 2.0f, 3.0f});
  s.WriteQuat(PQuat{0.0f, 0.0f, 0.0f, 1.0f});
  const int16_t shorts[] = {1, 2, 3};
  s.WriteShorts(shorts, 3);
  s.WriteFloat(0.5f);
  return SaveStream(s, path);
}

// Token files: 's' text, 'i' int32, 'f' float32.
class Tokens {
 public:
  // Opening the stream here lets a temporary be filled and saved in one expression, as WriteScene
  // does.
  Tokens() { m_stream.OpenWriteMemory(); }
  // Writes the tag, then the value, and returns the object itself so that calls can be chained in
  // file order.
  Tokens& S(const char* text) {
    Op(m_stream, 's');
    m_stream.WriteString(text);
    return *this;
  }
  Tokens& I(int32_t v) {
    Op(m_stream, 'i');
    m_stream.WriteInt(v);
    return *this;
  }
  Tokens& F(float v) {
    Op(m_stream, 'f');
    m_stream.WriteFloat(v);
    return *this;
  }
  // Must be the last call of a chain, since SaveStream closes the stream.
  bool Save(const std::string& path) { return SaveStream(m_stream, path); }
  PStream& Stream() { return m_stream; }

 private:
  PStream m_stream;
};

bool WriteScene(const std::string& path) {
  return Tokens()
      .S("DEF")
      .S("box")
      .S("Transform")
      .S("{")
      .S("translation")
      .F(1.0f)
      .F(2.0f)
      .F(3.0f)
      .S("rotation")
      .F(0.0f)
      .F(1.0f)
      .F(0.0f)
      .F(1.5f)
      .S("on")
      .I(1)
      .S("texture")
      .S("wall")
      .S("wall.dds")
      .S("data")
      .S("{")
      .I(5)
      .S("{")
      .S("}")
      .S("}")
      .S("}")
      .S("Shape")
      .S("{")
      .S("child")
      .S("{")
      .S("}")
      .S("}")
      .S("USE")
      .S("box")
      .S("]")
      .Save(path);
}

// Unlike the token files this has no tag bytes: a 3 stands before three raw bytes, then 0 and -1
// follow with no bytes after them.
bool WriteBlocks(const std::string& path) {
  PStream s;
  s.OpenWriteMemory();
  s.WriteInt(3);
  s.Write("xyz", 3);
  s.WriteInt(0);
  s.WriteInt(-1);
  return SaveStream(s, path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_stream_seeds <records folder> <token folder>\n");
    return 2;
  }
  const std::string records = argv[1];
  const std::string tokens = argv[2];
  // Stops at the first failure; files already written stay in place.
  bool ok = WriteRecords(records + "/by-id.bin", false) &&
            WriteRecords(records + "/by-name.bin", true) && WriteScene(tokens + "/scene.pra") &&
            WriteBlocks(tokens + "/blocks.prp");
  if (!ok) {
    std::fprintf(stderr, "make_stream_seeds: cannot write the seeds\n");
  }
  return ok ? 0 : 1;
}
