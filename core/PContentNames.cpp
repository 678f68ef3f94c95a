/*
 * Turns content names into paths and logs a refusal once per kind and name. ResolveContentName
 * hands a refused name to ReportRefusedContentName, which finds the asking file through a linked
 * stack of open scopes.
 */
#include "core/PContentNames.h"

#include <cstdio>
#include <string>
#include <unordered_set>

#include "core/PFileUtils.h"
#include "core/PLogMaster.h"
#include "core/PString.h"

namespace {

PContentFileScope* g_innermost = nullptr;

// The names already logged (kind and name). Past the bound a refusal is still refused, and one
// line says that later ones go unlogged.
constexpr size_t kMostRememberedNames = 4096;
std::unordered_set<std::string>& RefusedNames() {
  static std::unordered_set<std::string> names;
  return names;
}
bool g_overflowLogged = false;

void LogError(const char* text) {
  GetLogMaster()->Print(PLogMaster::kError, 0, __FILE__, __LINE__, text);
}

}  // namespace

// Only the pointer is kept, so the text must outlive the scope. Scopes must close in reverse
// order, as each destructor puts its outer one back.
PContentFileScope::PContentFileScope(const char* file)
    : m_file(file != nullptr ? file : ""), m_outer(g_innermost) {
  g_innermost = this;
}

PContentFileScope::~PContentFileScope() { g_innermost = m_outer; }

const char* CurrentContentFile() { return g_innermost != nullptr ? g_innermost->GetFile() : ""; }

bool ResolveContentName(const char* kind, const char* root, const char* folder, const char* name,
                        bool trusted, PString& path, const char* fallback) {
  if (ResolveContentPath(root, folder, name, trusted, path)) {
    return true;
  }
  ReportRefusedContentName(kind, name, trusted, fallback);
  return false;
}

void ReportRefusedContentName(const char* kind, const char* name, bool trusted,
                              const char* fallback) {
  const char* what = kind != nullptr ? kind : "file";
  const char* text = name != nullptr ? name : "";
  std::unordered_set<std::string>& names = RefusedNames();
  // Tested before the lookup, so the set stops growing at 4096 entries and the notice appears
  // once.
  if (names.size() >= kMostRememberedNames) {
    if (!g_overflowLogged) {
      g_overflowLogged = true;
      char text[96];
      std::snprintf(text, sizeof text,
                    "content names: over %zu names refused; further refusals are not logged",
                    kMostRememberedNames);
      LogError(text);
    }
    return;
  }
  // The newline keeps kind and name apart, so "ab" with "c" and "a" with "bc" are different keys.
  if (!names.insert(std::string(what) + '\n' + text).second) {
    return;
  }
  const char* file = CurrentContentFile();
  if (file[0] == '\0') {
    file = fallback != nullptr && fallback[0] != '\0' ? fallback : "the game";
  }
  // The precisions cap the three names at 900 characters together, leaving room for the reason.
  char line[1024];
  std::snprintf(line, sizeof line, "%.100s '%.200s' asked for by %.600s %s; not loaded", what, text,
                file, ContentPathRefusal(trusted));
  LogError(line);
}

void ForgetRefusedContentNames() {
  RefusedNames().clear();
  g_overflowLogged = false;
}
