#pragma once
#include "core/PRefCount.h"
#include "core/PString.h"

class RwTexDictionary;

// The scene's owner of one Rw texture dictionary file: a level's, the global set's or a
// character's. The file is base + "_textures" + the file-name suffix + the platform suffix +
// ".dic". Loading never fails hard: without the file (or with loading off) the dictionary
// starts empty.
class PTextureDictionary : public PRefCount {
 public:
  PTextureDictionary() = default;
  // A current dictionary leaves no current dictionary behind; the Rw dictionary goes.
  ~PTextureDictionary() override;

  // The file name for base.
  static PString MakeFileName(const char* base);
  // Builds the file name and loads it when dictionary loading is on; the loaded flag.
  int Load(const char* base);
  void MakeCurrent();
  // Writes the dictionary to fileName (a temporary name renamed into place); 1 on success.
  int Save(const char* fileName);
  // Save under its own name when saving dictionaries is on; else 0.
  int SaveIfEnabled();

  int GetLoaded() const { return m_loaded; }
  RwTexDictionary* GetDictionary() const { return m_dictionary; }
  const char* GetFileName() const { return m_fileName.c_str(); }

 private:
  RwTexDictionary* m_dictionary = nullptr;
  int m_loaded = 0;
  PString m_fileName;
};
