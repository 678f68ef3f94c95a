#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/CLogFile.h"
#include "core/PLogChannel.h"
#include "support/ScopedPack.h"

namespace importtest {

// Every line of the log master and of the log file written while it lives.
class LogCapture : public PLogChannel {
 public:
  LogCapture();
  ~LogCapture() override;
  void Write(const char* text) override { m_text += text; }
  bool Contains(const std::string& part) const { return Text().find(part) != std::string::npos; }
  std::string Text() const;

 private:
  std::string m_text;
  std::string m_path;
  CLogFile* m_file = nullptr;
  CLogFile* m_saved = nullptr;
};

// A fresh folder with an open pack, the node classes registered and the data root at
// "<dir>/data/".
class ImportTest : public testenv::PackFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes bytes to the data root + relative path (folders made); the full path.
  std::string Write(const std::string& relative, const std::string& bytes);

  std::string m_root;
};

}  // namespace importtest
