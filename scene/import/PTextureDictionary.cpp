/*
 * Owns one texture dictionary and ties it to a file name. Load builds the name, reads the file if
 * the settings allow it and otherwise falls back to a new empty dictionary. MakeCurrent puts the
 * result into the Rw library's global current slot, which the destructor empties again if it still
 * points here. SaveIfEnabled writes to the name that Load stored, so Load has to run first.
 */
#include "scene/import/PTextureDictionary.h"

#include "core/CLogFile.h"
#include "render/stream/PStream.h"
#include "engine/PEngineLog.h"
#include "engine/PSettings.h"
#include "engine/script/PPythonMaster.h"
#include "render/rw/RwTexDictionary.h"
#include "scene/level/ILevelImport.h"
#include "scene/level/ILoadProgress.h"

PTextureDictionary::~PTextureDictionary() {
  if (m_dictionary != nullptr) {
    // The global slot is cleared before the destroy, or it would keep pointing at a freed
    // dictionary. Another object's current dictionary is left in place.
    if (RwTexDictionary::GetCurrent() == m_dictionary) {
      RwTexDictionary::SetCurrent(nullptr);
    }
    RwTexDictionary::Destroy(m_dictionary);
    m_dictionary = nullptr;
  }
}

PString PTextureDictionary::MakeFileName(const char* base) {
  PSettings* settings = GetSettings();
  PString name = PString(base != nullptr ? base : "") + "_textures" + settings->GetFileNameSuffix();
  // The platform suffix is added to name in place, so this must happen before ".dic" is appended.
  settings->AddPlatformSuffix(name, false);
  name += ".dic";
  return name;
}

int PTextureDictionary::Load(const char* base) {
  m_loaded = 0;
  m_fileName = MakeFileName(base);
  if (GetSettings()->GetLoadTextureDictionary() != 0) {
    PString text = PString("Loading texture dict: ") + m_fileName;
    CLogFile::Printf(g_pLogFile, 3, "%s", text.c_str());
    LoadProgress().SetLoadingText(text.c_str());
    LoadProgress().UpdateLoadingScreen();
    PStream stream;
    if (stream.OpenRead(m_fileName.c_str()) != 0) {
      m_dictionary = RwTexDictionary::CreateFromStream(stream.GetRwStream());
      if (m_dictionary != nullptr) {
        m_loaded = 1;
      } else {
        PENGINE_ERROR("Texture dictionary %s: can't read the dictionary", m_fileName.c_str());
      }
      stream.Close();
    } else {
      CLogFile::Printf(g_pLogFile, 3, "Failed!");
      CLogFile::Printf(g_pLogFile, 3, "can't open stream!");
    }
    LoadProgress().SetLoadingText("");
    LoadProgress().UpdateLoadingScreen();
  }
  if (m_dictionary == nullptr) {
    m_dictionary = RwTexDictionary::Create();
  }
  return m_loaded;
}

void PTextureDictionary::MakeCurrent() { RwTexDictionary::SetCurrent(m_dictionary); }

int PTextureDictionary::Save(const char* fileName) {
  int count = m_dictionary != nullptr ? RwTexDictionary::GetTextures(m_dictionary).GetCount() : 0;
  GetPythonMaster()->Printf("Saving texture dictionary: %s %d textures\n", fileName, count);
  PStream stream;
  // The null test comes first, so without a dictionary no file is opened for writing.
  if (m_dictionary == nullptr || stream.OpenBufferedWrite(fileName) == 0) {
    return 0;
  }
  bool written = m_dictionary->StreamWrite(stream.GetRwStream());
  // Close stands on the left of the && so that it runs even after a failed write; success needs
  // both.
  return stream.Close() != 0 && written ? 1 : 0;
}

int PTextureDictionary::SaveIfEnabled() {
  if (GetSettings()->GetSaveTextureDictionary() == 0) {
    return 0;
  }
  return Save(m_fileName.c_str());
}
