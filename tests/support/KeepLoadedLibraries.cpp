// Preloaded into the game when a test starts it: libraries stay mapped until the process ends,
// so that LeakSanitizer's report still names the frames of the GL driver (which the window's
// end unloads) and the driver's suppressions match them.
extern "C" int dlclose(void*) { return 0; }
