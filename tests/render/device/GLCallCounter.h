#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Counts the GL calls made through the render device's entry-point table: a loader hands out
// wrappers that count draw calls and state calls, and find the redundant ones (a state set to
// the value GL already holds) against a shadow of the states they have seen set.
namespace glcount {

struct Counts {
  int64_t calls = 0;      // every call through the table
  int64_t draws = 0;      // glDrawArrays, glDrawElements, glDrawRangeElements
  int64_t states = 0;     // state calls that changed something (or set it the first time)
  int64_t redundant = 0;  // state calls that set what was already set
};

// The device's loader for counting (see SetGLProcLoader).
void* Loader(const char* name);
// One draw call: its primitive mode, its vertex or index count and the texture bound on the
// first unit (0 for none).
struct Draw {
  uint64_t mode = 0;
  int64_t count = 0;
  uint64_t texture = 0;
};

// Clears the counts.
void Reset();
// Forgets the states seen set (after GL was reached past the counter).
void Forget();
const Counts& Get();
// The draw calls since the last Reset, in order.
const std::vector<Draw>& Draws();
// The redundant calls by the state they set again.
const std::map<std::string, int64_t>& RedundantByState();

}  // namespace glcount
