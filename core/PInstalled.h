#pragma once

// The one installed provider of a neighbour interface I, or I's named do-nothing default
// (I::Null, declared beside I in I's header) while none is installed. A higher library's
// provider is installed once at start-up by the program (the game's OnInit, a tool's main, a
// test's fixture); the lower callers always reach an object and never test for a missing one.
// Installing nullptr restores the default.
template <class I>
class PInstalled {
 public:
  using Null = typename I::Null;

  static I& Get() { return *s_current; }
  static void Install(I* provider) { s_current = provider != nullptr ? provider : &s_default; }
  static bool IsDefault() { return s_current == &s_default; }
  // The do-nothing default itself.
  static const I& GetDefault() { return s_default; }

 private:
  static inline Null s_default;
  static inline I* s_current = &s_default;
};
