#pragma once

// The one installed provider of a neighbour interface I, or I's own do-nothing default object
// while none is installed. A higher library installs its implementation when it starts; the
// lower callers always reach an object and never test for a missing one. Installing nullptr
// restores the default.
template <class I>
class PInstalled {
 public:
  static I& Get() { return *s_current; }
  static void Install(I* provider) { s_current = provider != nullptr ? provider : &s_default; }
  static bool IsDefault() { return s_current == &s_default; }

 private:
  static inline I s_default;
  static inline I* s_current = &s_default;
};
