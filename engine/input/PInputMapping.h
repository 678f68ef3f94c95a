#pragma once

// The pad mapping of the settings: the pad device number for controller 0. Saved as the
// one-line script "joysticks.py" in the settings' joystick folder.
class PInputMapping {
 public:
  static constexpr const char* kFileName = "joysticks.py";
  static constexpr const char* kLineFormat = "GetSettings().SetInputMapping(%d, %d)";

  PInputMapping() = default;
  virtual ~PInputMapping() = default;

  // Only index 0 exists; other indexes are ignored.
  void SetInputMapping(int device, int index);
  // The number of the last pad (0 to the input master's pad count - 1) whose name equals
  // name; nothing changes when none does.
  void SetInputMappingByGUID(int index, const char* name);
  int GetDevice() const { return m_device; }

  // Writes the line with the device number and 0 to "joysticks.py" in the settings' joystick
  // folder and nowhere else, under a temporary name renamed into place. The folder is taken
  // under the save folder (one that already starts there counts from it). Nothing is written,
  // and false is answered, without a folder, for one that leaves the save folder or when the
  // file cannot be written; the previous file then stays as it was.
  bool Save() const;
  // The same into a given folder ('\\' separates too).
  bool SaveTo(const char* folder) const;
  // Writes the file at path.
  bool WriteTo(const char* path) const;
  // Does nothing on this platform.
  void Print() const {}

 private:
  int m_device = 0;
};
