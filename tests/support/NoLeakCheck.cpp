// Linked into test programs that open an OpenGL context. Mesa's driver keeps allocations that
// LeakSanitizer reports from an already unloaded module; address and undefined-behaviour checks
// stay on. Without ASan this function is never called.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
