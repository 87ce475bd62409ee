#pragma once
// Patch tools for the apply tests: small shell programs, signed with the development key as a publisher
// signs the real tool, that answer "-version" with a sync number and otherwise record that they ran.
//
// Test thread only.

#include "tests/support/GameTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ApplyTest {

// A tool at `path`: "-version" exits with `syncNumber`; any other run writes its arguments into "ran.txt"
// beside it (one per line), then "env KR_AUTHKEY=<value>" when the authorisation key is in its environment;
// the record appears whole.
// With `sign`, its signature "<path>.sig" is written too.
inline void WriteTool(const std::filesystem::path& path, int syncNumber, bool sign = true)
{
  const std::string script = "#!/bin/sh\n"
                             "if [ \"$1\" = -version ]; then echo asked >> \"$(dirname \"$0\")/asked.txt\"; exit " +
                             std::to_string(syncNumber) +
                             "; fi\n"
                             "{ printf '%s\\n' \"$@\"; [ -z \"${KR_AUTHKEY+set}\" ] || "
                             "printf 'env KR_AUTHKEY=%s\\n' \"$KR_AUTHKEY\"; } > \"$0.ran\"\n"
                             "mv \"$0.ran\" \"$(dirname \"$0\")/ran.txt\"\n";
  WriteBytes(path, script);
  std::filesystem::permissions(path, std::filesystem::perms(0755));
  if (!sign)
    return;
  std::vector<uint8_t> signature;
  ASSERT_TRUE(DevKey()->Sign(ReadBytes(path), signature));
  WriteBytes(path.string() + ".sig", signature);
}

}  // namespace ApplyTest
