// Leak checking in the window tests: the desktop libraries keep one-time allocations for the life of the
// process (type system, fonts, the D-Bus connection, the web engine's process pool) that the leak checker
// reports at exit. Used only by the sanitizer runtime; the launcher's own code is checked without these
// exceptions by the unit tests.

extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libdbus-1.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libgobject-2.0.so\n"
         "leak:libgio-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libgtk-3.so\n"
         "leak:libgdk-3.so\n"
         "leak:libwebkit2gtk-4.1.so\n"
         "leak:libjavascriptcoregtk-4.1.so\n"
         "leak:libpango\n"
         "leak:libharfbuzz.so\n"
         "leak:libcairo\n"
         "leak:libX11.so\n"
         "leak:libatk\n"
         "leak:libepoxy.so\n"
         "leak:libsoup-3.0.so\n";
}
