/*
 * Builds the folder paths under which the program keeps its data, and creates the save folder on
 * disk. BuildSaveFolderPath joins the documents folder, the product folder and a sub-folder chosen
 * by platform target, falls back to "." when that is too long, makes both folders and copies the
 * path out. BuildProductFolderPath gives just the product part and does not create it.
 */
#include "services/save/SaveFolder.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "services/steam/CSteamManager.h"
#include "core/CLogFile.h"
#include "platform/os/OsShellFolders.h"

char g_SaveFolderPath[kSaveFolderChars] = "";

namespace {

std::string Documents() {
  std::string documents = OsGetDocumentsFolder();
  if (documents.empty() || !OsCreateFolders(documents)) {
    return ".";
  }
  return documents;
}

// Creates the folder unless a file or folder of that name exists.
void MakeFolder(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    OsCreateFolders(path);
  }
}

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') {
    path.push_back('/');
  }
  return path;
}

// An empty sub-folder leaves the product folder itself: documents "/d" gives "/d/Korvanta/", while
// the user id text "42" gives "/d/Korvanta/42/".
std::string Compose(const std::string& documents, std::string* product) {
  *product = WithSlash(documents) + "Korvanta/";
  const PlatformTargetInfo target = GetPlatformTarget();
  const char* sub = target.target == 0 || target.target == 1
                        ? g_SteamManager.GetUserIdText()
                        : (target.fileSuffix ? target.fileSuffix : "");
  return WithSlash(*product + sub);
}

}  // namespace

void BuildProductFolderPath(char* buffer) {
  std::string path = WithSlash(Documents()) + "Korvanta";
  // The terminator needs a place too, so 259 characters is the longest path that fits.
  if (path.size() >= size_t(kSaveFolderChars)) {
    path = "./Korvanta";
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
}

void BuildSaveFolderPath(char* buffer) {
  std::string product;
  std::string path = Compose(Documents(), &product);
  if (path.size() >= size_t(kSaveFolderChars)) {
    CLogFile::Printf(g_pLogFile, 1, "The save folder %s is too long; it is made under \".\"",
                     path.c_str());
    path = Compose(".", &product);
  }
  MakeFolder(product.substr(0, product.size() - 1));
  // With an empty sub-folder this is the product folder again, which MakeFolder then finds in
  // place.
  MakeFolder(path.substr(0, path.size() - 1));
  std::memcpy(buffer, path.c_str(), path.size() + 1);
}
