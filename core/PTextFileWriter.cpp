/*
 * Writes lines through one stdio stream; Open first closes any earlier stream, and Close resets
 * both members, so a second Close finds nothing to do.
 */
#include "core/PTextFileWriter.h"

#include <cstring>

#include "core/CLogFile.h"

PTextFileWriter::~PTextFileWriter() { Close(); }

bool PTextFileWriter::Open(const char* name, bool append) {
  Close();
  if (name == nullptr) {
    return false;
  }
  m_stream = std::fopen(name, append ? "ab" : "wb");
  m_open = m_stream != nullptr;
  if (!m_open) {
    CLogFile::Printf(g_pLogFile, 1, "Cannot open %s for writing", name);
  }
  return m_open;
}

bool PTextFileWriter::WriteLine(const char* text) {
  if (m_stream == nullptr) {
    return false;
  }
  std::size_t n = text ? std::strlen(text) : 0;
  bool ok = std::fwrite(text ? text : "", 1, n, m_stream) == n;
  // The write stands before the test of ok, so the line break goes out even after a short write of
  // the text.
  ok = std::fwrite("\r\n", 1, 2, m_stream) == 2 && ok;
  return std::fflush(m_stream) == 0 && ok;
}

void PTextFileWriter::Close() {
  if (m_stream != nullptr) {
    std::fclose(m_stream);
  }
  m_stream = nullptr;
  m_open = false;
}
