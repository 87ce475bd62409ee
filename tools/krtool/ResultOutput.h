#pragma once
// Standard output for a command whose result there is a document (JSON): the diagnostic lines of the
// libraries, which go to standard output by convention, are sent to standard error while the command runs,
// so that they cannot break the document.

#include <cstdio>

#include <unistd.h>

namespace KrTool {

// Moves the diagnostics to standard error and returns the stream to print the result on (the original
// standard output); standard output itself if that fails.
inline FILE* TakeResultOutput()
{
  std::fflush(stdout);
  const int result = ::dup(STDOUT_FILENO);
  if (result < 0)
    return stdout;
  FILE* stream = ::fdopen(result, "w");
  if (!stream || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    if (stream)
      std::fclose(stream);
    else
      ::close(result);
    return stdout;
  }
  return stream;
}

}  // namespace KrTool
