#pragma once
#include <cstdint>

// Argument lists of the game: a command-line text split in place into arguments, and the
// option tests every reader of those lists shares.

// An argument list: pointers into the split text (which the split modified), argc of them,
// followed by a null entry.
struct SArgumentList {
  char** argv = nullptr;
  int argc = 0;
};

// Splits text in place. Blanks, tabs and line feeds separate arguments; a double quote starts
// a quoted argument that runs to the next double quote (or the end), so "a b" is one argument
// and "" an empty one; a quote right after a word ends the word and opens a quoted argument.
// Each argument is terminated by overwriting its delimiter with a zero byte. The array is
// sized by the delimiters, so no argument is ever cut off. An empty or null text gives none.
SArgumentList SplitCommandLine(char* text);
void FreeArgumentList(SArgumentList& list);

// An argument list that owns its text.
class CArgumentText {
 public:
  CArgumentText() = default;
  ~CArgumentText() { Clear(); }
  CArgumentText(const CArgumentText&) = delete;
  CArgumentText& operator=(const CArgumentText&) = delete;

  // Copies text and splits the copy.
  void Split(const char* text);
  // Reads the whole file (at most kMaxFileBytes, a longer one is refused) and splits it; false
  // when it does not exist or cannot be read (the list is then empty).
  static constexpr long kMaxFileBytes = 64 * 1024;
  bool SplitFile(const char* path);
  void Clear();

  bool IsLoaded() const { return m_text != nullptr; }
  int Count() const { return m_list.argc; }
  char** Arguments() const { return m_list.argv; }
  const SArgumentList& List() const { return m_list; }

 private:
  char* m_text = nullptr;
  SArgumentList m_list;
};

// An option is recognised by a comparison without regard to ASCII letter case over the
// option's own length: "-LOCALxyz" is "-local".
bool MatchOption(const char* argument, const char* option);
// The value written right after the option name: "%d" (decimal) or "%x" (hexadecimal, 32 bits).
// A missing, malformed or out-of-range value leaves *value unchanged and answers false.
bool ReadOptionInt(const char* argument, const char* option, int* value);
bool ReadOptionHex(const char* argument, const char* option, uint32_t* value);
