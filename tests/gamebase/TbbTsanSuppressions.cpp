// Linked into the tests that run the full check. Debian's oneTBB is a library built without
// ThreadSanitizer: the happens-before of its task hand-off (spawning, stealing, joining) is invisible to
// TSan, which then reports every hand-off as a race. Reports whose stack runs through TBB are left out;
// everything outside the TBB workers (the check threads, their mailboxes, the flows) is still checked.
// Only a ThreadSanitizer run asks for this function.
extern "C" const char* __tsan_default_suppressions()
{
  return "race:tbb::\n";
}
