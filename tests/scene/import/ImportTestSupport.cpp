/*
 * Captures the log and prepares the engine state that the import tests share. SetUp resets the
 * global factory, data root and import settings, while LogCapture swaps the global log file for
 * its own until it dies. Its Text joins lines received as a channel with those read back from that
 * file.
 */
#include "ImportTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/PDataPaths.h"
#include "core/PLogMaster.h"
#include "engine/PNodeFactory.h"
#include "engine/PSettings.h"
#include "registry/RegisterTypes.h"
#include "scene/import/PSceneLoader.h"

namespace importtest {

LogCapture::LogCapture() : m_path(testenv::FreshDir("log") + "/import.log") {
  GetLogMaster()->AddChannel(this);
  m_file = new CLogFile(m_path.c_str(), 3, true);
  m_saved = g_pLogFile;
  g_pLogFile = m_file;
}

LogCapture::~LogCapture() {
  // The global pointer goes back before the file is deleted, so it doesn't point at a freed
  // object.
  g_pLogFile = m_saved;
  delete m_file;
  GetLogMaster()->RemoveChannel(this);
}

std::string LogCapture::Text() const {
  std::ifstream in(m_path, std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return m_text + file;
}

void ImportTest::SetUp() {
  GetNodeFactory()->Reset();
  RegisterTypeNames();
  RegisterEngineTypes();
  m_root = m_dir + "/data/";
  std::filesystem::create_directories(m_root);
  SetDataRootPath(m_root.c_str());
  // The settings are global, so a test that turned ImportLights off would otherwise change the
  // next one.
  GetImportSettings() = PImportSettings{};
}

void ImportTest::TearDown() {
  SetDataRootPath(nullptr);
  GetSettings()->SetFileNameSuffix("");
}

std::string ImportTest::Write(const std::string& relative, const std::string& bytes) {
  std::string path = m_root + relative;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace importtest
