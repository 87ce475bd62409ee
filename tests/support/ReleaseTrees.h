#pragma once
// Three releases of a generated game tree, for the tests of patches and publishing: a few hundred files of
// every kind a patch must handle between releases — text and binary files that change, a stored zip pack
// with changed members, files that grow, shrink, move and disappear, a file that becomes a folder, an empty
// file, a read-only file, empty folders that appear and go — and each release's signed version file.
//
// Failures inside these helpers fail the running test; call them from its thread.

#include "tests/support/GameTree.h"

#include <cstdint>
#include <string>

// "1.0.1", "1.0.2", "1.0.3" for releases 1 to 3.
std::string ReleaseVersion(int release);

// Fills the empty `tree` with release 1, 2 or 3 and writes its signed version file.
void WriteRelease(const GameTree& tree, int release);

// Every file and folder under `root` (the version file included, the launcher's Patches/ and the player's
// Personal/ left out), with each file's content and permission bits, one line each; two trees with the same
// listing are the same installation.
std::string DescribeInstallation(const std::string& root);

// `length` bytes that do not compress, different for each seed.
std::string RandomBytes(size_t length, uint32_t seed);

// Copies the tree under `from` to `to` with permissions (`to` is made or emptied first).
void CopyTree(const std::string& from, const std::string& to);

// Runs the full check of the installation at `root` against its own version file; empty when it passes,
// else the reason.
std::string FullCheckProblem(const std::string& root);
