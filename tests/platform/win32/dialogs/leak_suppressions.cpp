// fontconfig leaks a block while it parses its configuration on the first font lookup; it
// is the library's, not ours, and every test that lays out a dialog meets it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
