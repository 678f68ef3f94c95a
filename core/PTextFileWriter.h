#pragma once
#include <cstdio>

// Writes a text file line by line; every line ends with a carriage return and a line feed
// and is flushed at once.
class PTextFileWriter {
 public:
  PTextFileWriter() = default;
  virtual ~PTextFileWriter();
  PTextFileWriter(const PTextFileWriter&) = delete;
  PTextFileWriter& operator=(const PTextFileWriter&) = delete;

  // Appends, or truncates when append is false. False when the file does not open.
  bool Open(const char* name, bool append);
  // False when the writer is not open or the line was not written whole.
  bool WriteLine(const char* text);
  void Close();
  bool IsOpen() const { return m_open; }

 private:
  std::FILE* m_stream = nullptr;
  bool m_open = false;
};
