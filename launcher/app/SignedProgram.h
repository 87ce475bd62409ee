#pragma once
// Programs that arrive from outside and run with the user's rights — the patch tool (shipped with every
// patch, or chosen by the user) and PlayDock's installer (downloaded over plain HTTP) — run only when the
// publisher signed them: beside the program lies its detached signature "<program>.sig", an RSA-PSS
// signature of the program's bytes under the game version key (as `krtool sign` makes it).
//
// Any thread.

#include <string>

// What follows a program's path to name its signature file.
inline constexpr char kSignatureSuffix[] = ".sig";

// The signature file that belongs to the program at `programPath`.
std::string SignatureFile(const std::string& programPath);

struct SignedProgramCheck {
  bool m_valid = false;
  // Why the program is refused; empty when it is valid.
  std::string m_reason;
  // The program's and the signature's bytes as they were verified, so that what is installed is what was
  // checked.
  std::string m_program;
  std::string m_signature;
};

// Reads the program at `programPath` and its signature file and verifies them with the game version key.
SignedProgramCheck CheckSignedProgram(const std::string& programPath);
