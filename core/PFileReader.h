#pragma once
#include <cstdint>

#include "core/PQuat.h"
#include "core/PString.h"
#include "core/PVector.h"

struct SFileFunctions;
struct tagXF;

// Reader of the engine's token node files. The base class reads nothing; its one
// implementation is PBinaryFileReader. The reader never closes its file: whoever opened it
// closes it through the file functions.
class PFileReader {
 public:
  static constexpr int kTokenBuffers = 10;
  static constexpr int kTokenBufferSize = 1000;
  // Which buffer a read fills.
  enum { kTokenPlain = 0, kTokenDefName = 1, kTokenUseName = 2, kTokenText = 4 };
  // NextNode results.
  enum { kNodeEnd = -1, kNodeDef = 0, kNodeUse = 1, kNodeListEnd = 2 };

  PFileReader();
  virtual ~PFileReader() = default;
  PFileReader(const PFileReader&) = delete;
  PFileReader& operator=(const PFileReader&) = delete;

  // Slot order as the loader expects it.
  virtual bool Open(const char* name);
  // Fetches the file functions, zeroes the unnamed-node counter and sets the good flag.
  virtual void Reset();
  // The next node header: kNodeDef for a definition ("DEF" name type, or a type alone,
  // named after the counter), kNodeUse for "USE" name, kNodeListEnd for "]", kNodeEnd at
  // the end of the file.
  virtual int NextNode();
  // A field name; "}" (end of the block) reads as the empty text.
  virtual const char* ReadString();
  virtual float ReadFloat();
  virtual std::int32_t ReadInt();
  virtual PVec3 ReadVec3();
  // An axis and an angle in radians, as a quaternion.
  virtual PQuat ReadRotation();
  virtual std::int32_t ReadBool();
  // A token into the "DEF" name buffer; null in the base class.
  virtual const char* ReadWord();
  // A token into the text buffer; null in the base class.
  virtual const char* ReadText();
  // To the "}" that closes the current block.
  virtual void SkipToBlockEnd();
  virtual void BeginArray();
  // Over the next whole block.
  virtual void SkipNextBlock();
  virtual void BeginChildren();
  virtual void EndChildren();
  // One token into buffer n; clears the good flag at the end of the file.
  virtual void ReadToken(int n);

  const char* GetNodeName() const { return m_nodeName.c_str(); }
  const char* GetNodeType() const { return m_nodeType.c_str(); }
  bool IsValid() const { return m_good; }
  tagXF* GetFile() const { return m_file; }
  const char* GetToken(int n) const { return m_tokens[n]; }

 protected:
  SFileFunctions* m_files;
  tagXF* m_file;
  bool m_good;
  int m_counter;
  PString m_nodeName;
  PString m_nodeType;
  char m_tokens[kTokenBuffers][kTokenBufferSize];
};
