#pragma once
#include <cstdint>

// One save slot: a fixed-capacity buffer that the game fills with its serialised save data,
// written to a data file (exactly capacity bytes) beside a 160-byte descriptor (time text and
// description), read back or deleted. Files are named "%sdatasav%d.bin" / "%sdatadsc%d.bin"
// ("rplysav" / "rplydsc" for a replay slot) after the folder text and the slot number, and are
// written through a temporary name that is renamed into place. Main thread only.
class CSaveSlot {
 public:
  static constexpr int kStatusOk = 0;
  static constexpr int kStatusNoBuffer = -2;       // no buffer, a missing argument or no folder
  static constexpr int kStatusTooLarge = -7;       // data longer than the slot
  static constexpr int kStatusCannotRead = -12;    // missing, unreadable or not of the slot's size
  static constexpr int kStatusCannotWrite = -128;  // a file could not be written whole
  static constexpr int kTimeBytes = 32;
  static constexpr int kDescriptionBytes = 128;
  static constexpr int kDescriptorBytes = kTimeBytes + kDescriptionBytes;
  static constexpr int kFolderChars = 260;
  static constexpr int kApplicationCapacity = 20480;

  // A zero-filled buffer of capacity bytes from the generic heap.
  explicit CSaveSlot(int capacity);
  ~CSaveSlot();
  CSaveSlot(const CSaveSlot&) = delete;
  CSaveSlot& operator=(const CSaveSlot&) = delete;

  // Copies length bytes to the start of the buffer; 1, or 0 with the status set when the data
  // does not fit (kStatusTooLarge, buffer unchanged) or is missing.
  int SetData(const void* data, int length);
  // Copies min(capacity, length) bytes from the start of the buffer.
  void GetData(void* destination, int length) const;
  // Takes the save data's two texts and keeps nothing.
  void SetInfo(const char* title, const char* details) {}
  // Stores the given texts (time text at most 31, description at most 127 characters), then
  // writes the data file and the descriptor; 1 exactly when the status is 0 afterwards.
  int Write(const char* timeText, const char* description);
  int WriteWithDescription(const char* description) { return Write(nullptr, description); }
  // Reads the data file into the buffer; a file that is not exactly capacity bytes leaves the
  // buffer unchanged and fails.
  int ReadData();
  // Reads the descriptor into a 32-byte and a 128-byte buffer, each left terminated.
  int ReadDescription(char* timeText, char* description);
  // Deletes both files (a missing one is no error); status 0.
  void Delete();
  // 1 when the folder holds any entry.
  int FolderHasEntries() const;
  int ResetStatus() {
    m_status = kStatusOk;
    return 1;
  }
  void SetReplay(int replay) { m_replay = replay; }
  // The folder in front of the file names ('/' added when missing); empty: the application's
  // save folder at each operation.
  void SetFolder(const char* folder);
  void SetSlotNumber(int number) { m_slotNumber = number; }

  int GetStatus() const { return m_status; }
  int GetCapacity() const { return m_capacity; }
  const uint8_t* GetBuffer() const { return m_buffer; }
  const char* GetTimeText() const { return m_timeText; }
  const char* GetDescription() const { return m_description; }

 private:
  // The data or descriptor file's path; false (status kStatusNoBuffer) when there is no folder.
  bool FilePath(bool descriptor, char* path, int size);
  int Fail(int status) {
    m_status = status;
    return 0;
  }

  uint8_t* m_buffer;
  int32_t m_capacity;
  int32_t m_replay = 0;
  int32_t m_slotNumber = 0;
  int32_t m_status = 0;
  char m_folder[kFolderChars] = "";
  char m_timeText[kTimeBytes] = "";
  char m_description[kDescriptionBytes] = "";
};

// The application's one current save slot, which the game state saves into: made by the
// application at start-up and given here, taken back before it is deleted; null outside.
void SetApplicationSaveSlot(CSaveSlot* slot);
CSaveSlot* GetApplicationSaveSlot();
