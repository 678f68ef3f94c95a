/*
 * Sorts a stream of tokens into node headers, while the value reads here give fixed neutral
 * answers. NextNode pulls its tokens through the virtual ReadToken, so a derived class that fills
 * m_tokens and clears m_good at the end gets header parsing from here.
 */
#include "core/PFileReader.h"

#include <cstring>

#include "core/SFileFunctions.h"

PFileReader::PFileReader()
    : m_files(GetFileFunctions()), m_file(nullptr), m_good(true), m_counter(0) {
  std::memset(m_tokens, 0, sizeof m_tokens);
}

bool PFileReader::Open(const char*) { return false; }

void PFileReader::Reset() {
  m_files = GetFileFunctions();
  m_counter = 0;
  m_good = true;
}

int PFileReader::NextNode() {
  ReadToken(kTokenPlain);
  m_nodeName = "";
  m_nodeType = "";
  // Both names are already cleared, so at the end of the file the getters give empty texts.
  if (!m_good) {
    return kNodeEnd;
  }
  const char* token = m_tokens[kTokenPlain];
  if (std::strcmp(token, "DEF") == 0) {
    // The name has its own buffer because the type is read into the plain one next.
    ReadToken(kTokenDefName);
    ReadToken(kTokenPlain);
    if (!m_good) {
      return kNodeEnd;
    }
    m_nodeName = m_tokens[kTokenDefName];
    m_nodeType = m_tokens[kTokenPlain];
    return kNodeDef;
  }
  if (std::strcmp(token, "USE") == 0) {
    ReadToken(kTokenUseName);
    if (!m_good) {
      return kNodeEnd;
    }
    m_nodeName = m_tokens[kTokenUseName];
    return kNodeUse;
  }
  if (std::strcmp(token, "]") == 0) {
    return kNodeListEnd;
  }
  // The token is itself the type. The first such node after Reset is named from 0, the next from
  // 1; "DEF" nodes do not advance the counter.
  m_nodeType = token;
  m_nodeName.SetInt(m_counter++);
  return kNodeDef;
}

const char* PFileReader::ReadString() { return ""; }
float PFileReader::ReadFloat() { return 0.0f; }
std::int32_t PFileReader::ReadInt() { return 0; }
PVec3 PFileReader::ReadVec3() { return PVec3{0.0f, 0.0f, 0.0f}; }
PQuat PFileReader::ReadRotation() { return PQuat{0.0f, 0.0f, 0.0f, 1.0f}; }
std::int32_t PFileReader::ReadBool() { return 0; }
const char* PFileReader::ReadWord() { return nullptr; }
const char* PFileReader::ReadText() { return nullptr; }
void PFileReader::SkipToBlockEnd() {}
void PFileReader::BeginArray() {}
void PFileReader::SkipNextBlock() {}
void PFileReader::BeginChildren() {}
void PFileReader::EndChildren() {}
void PFileReader::ReadToken(int) {}
