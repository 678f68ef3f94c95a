/*
 * Keeps one pad device number and writes it out as a one-line settings script. Both setters end in
 * the same member, the by-name one after a search through the input master's pads. Save and SaveTo
 * differ in how they build the path, since only Save confines it to the save folder; both then
 * hand over to WriteTo.
 */
#include "engine/input/PInputMapping.h"

#include <cstdio>
#include <cstring>

#include "core/PFileUtils.h"
#include "core/PString.h"
#include "engine/PEngineLog.h"
#include "engine/PSettings.h"
#include "engine/input/PInput.h"
#include "services/save/SaveFolder.h"

void PInputMapping::SetInputMapping(int device, int index) {
  if (index == 0) {
    m_device = device;
  }
}

void PInputMapping::SetInputMappingByGUID(int index, const char* name) {
  if (name == nullptr) {
    return;
  }
  PInput* input = GetInputMaster();
  int found = -1;
  // There is no early exit, so with pads named A, B, A a search for A yields 2.
  for (int pad = 0; pad < input->GetPadCount(); ++pad) {
    if (std::strcmp(input->GetPadName(pad).c_str(), name) == 0) {
      found = pad;
    }
  }
  if (found >= 0) {
    SetInputMapping(found, index);
  }
}

bool PInputMapping::Save() const {
  const char* folder = GetSettings()->GetJoystickPath();
  if (folder == nullptr || folder[0] == '\0') {
    PENGINE_WARNING("%s not saved: the settings have no joystick folder", kFileName);
    return false;
  }
  // Scripts name the folder: it is taken under the save folder (a path that already starts
  // there counts from it), and one that leaves it is refused.
  if (g_SaveFolderPath[0] == '\0') {
    BuildSaveFolderPath(g_SaveFolderPath);
  }
  PString root(g_SaveFolderPath);
  NormalisePath(root, false);
  // With a slash left on, the root "/save/" would give the prefix "/save//" and a folder below it
  // would not be recognised.
  while (root.GetLength() > 1 && root.EndsWith("/")) {
    root.Truncate(root.GetLength() - 1);
  }
  PString name(folder);
  NormalisePath(name, false);
  const PString prefix = root + "/";
  // The prefix ends in a slash so that only whole folder names match: under root "/save",
  // "/save/joy" becomes "joy", while "/saves/joy" is left as it is.
  if (std::strncmp(name.c_str(), prefix.c_str(), std::size_t(prefix.GetLength())) == 0) {
    name.DropLeft(prefix.GetLength());
  } else if (name == root) {
    name = "";
  }
  // An empty name gets no slash, so the file lands directly in the save folder.
  if (!name.IsEmpty() && !name.EndsWith("/")) {
    name += "/";
  }
  name += kFileName;
  PString path;
  if (root.IsEmpty() || !ResolveContentPath(root.c_str(), root.c_str(), name.c_str(), true, path)) {
    PENGINE_WARNING("%s not saved: the joystick folder '%s' is not inside the save folder",
                    kFileName, folder);
    return false;
  }
  return WriteTo(path.c_str());
}

bool PInputMapping::SaveTo(const char* folder) const {
  if (folder == nullptr || folder[0] == '\0') {
    PENGINE_WARNING("%s not saved: the settings have no joystick folder", kFileName);
    return false;
  }
  PString path(folder);
  NormalisePath(path, false);
  if (path.c_str()[path.GetLength() - 1] != '/') {
    path += "/";
  }
  path += kFileName;
  return WriteTo(path.c_str());
}

bool PInputMapping::WriteTo(const char* path) const {
  char line[96];
  int n = std::snprintf(line, sizeof(line), kLineFormat, m_device, 0);
  // n ends up as the length without the terminator, so no zero byte reaches the file.
  n += std::snprintf(line + n, sizeof(line) - size_t(n), "\r\n");
  if (!WriteWholeFile(path, line, n)) {
    PENGINE_WARNING("%s could not be written", path);
    return false;
  }
  return true;
}
