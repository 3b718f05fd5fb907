// What the leak checker of the sanitizer build is not to report, linked
// into the program in that build only. The window display's SDL starts
// D-Bus for the desktop's services, and libdbus keeps a buffer that it never
// frees. The leak checker looks for this function in the program itself.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
