#include "engine/input/PInputMapping.h"

#include <cstdio>
#include <cstring>

#include "core/PFileUtils.h"
#include "core/PString.h"
#include "engine/PEngineLog.h"
#include "engine/PSettings.h"
#include "engine/input/PInput.h"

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
  for (int pad = 0; pad < input->GetPadCount(); ++pad) {
    if (std::strcmp(input->GetPadName(pad).c_str(), name) == 0) {
      found = pad;
    }
  }
  if (found >= 0) {
    SetInputMapping(found, index);
  }
}

bool PInputMapping::Save() const { return SaveTo(GetSettings()->GetJoystickPath()); }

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
  char line[96];
  int n = std::snprintf(line, sizeof(line), kLineFormat, m_device, 0);
  n += std::snprintf(line + n, sizeof(line) - size_t(n), "\r\n");
  if (!WriteWholeFile(path.c_str(), line, n)) {
    PENGINE_WARNING("%s could not be written", path.c_str());
    return false;
  }
  return true;
}
