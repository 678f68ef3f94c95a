#pragma once

class PString;

// Names from content that become paths: every one goes through ResolveContentName, which
// applies the content path rule (ResolveContentPath) and logs a refused name once, naming
// the file that asked for it.

// While it lives, the file whose content is being read or set up (a layer, a scene, a
// companion or entity file, a definition): a refused name read meanwhile is logged as asked
// for by it. Scopes nest; the innermost names the file. Main thread only.
class PContentFileScope {
 public:
  explicit PContentFileScope(const char* file);
  ~PContentFileScope();
  PContentFileScope(const PContentFileScope&) = delete;
  PContentFileScope& operator=(const PContentFileScope&) = delete;
  const char* GetFile() const { return m_file; }

 private:
  const char* m_file;
  PContentFileScope* m_outer;
};

// The file of the innermost scope, or "" when none is open.
const char* CurrentContentFile();

// The path of name below folder, bounded by root (ResolveContentPath); refused: path empty,
// false, and the refusal reported (ReportRefusedContentName).
bool ResolveContentName(const char* kind, const char* root, const char* folder, const char* name,
                        bool trusted, PString& path, const char* fallback = nullptr);

// Logs a refused name once per kind and name: "<kind> '<name>' asked for by <file> <why>; not
// loaded", where file is the innermost scope's, else fallback, else "the game".
void ReportRefusedContentName(const char* kind, const char* name, bool trusted,
                              const char* fallback = nullptr);

// Tests: every name is logged again on its next refusal.
void ForgetRefusedContentNames();
