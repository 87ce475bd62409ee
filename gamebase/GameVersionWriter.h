#pragma once
// Writes game version files: the publisher's side of GameVersion.h, used by krtool and by tests. The
// launcher itself never writes one (new ones arrive with patches or from the patch server).
//
// Any thread: the functions keep no state.

#include "basic/RefCounter.h"
#include "crypto/RsaSign.h"
#include "gamebase/GameVersion.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Game {

// The format-5 payload: "ver5", the version and the zlib-compressed folder list of Content5 records.
std::vector<uint8_t> MakePayload5(const std::string& version, const std::vector<Strong<GameFolder>>& folders);
// The format-5 file: the payload blob followed by the signature blob.
std::vector<uint8_t> MakeContainer5(const std::vector<uint8_t>& payload, const std::vector<uint8_t>& signature);
// A signed format-5 file; false when `key` cannot sign (no private half).
bool MakeGameVersion5(const std::string& version, const std::vector<Strong<GameFolder>>& folders,
                      Crypto::IRsaSign& key, std::vector<uint8_t>& file);

// A format-4 file: the CRC-32 of the payload, the payload ("ver4", version, compressed folder list of
// Content4 records) and an empty catalog hash. Names must be 1 to 4095 bytes long.
std::vector<uint8_t> MakeGameVersion4(const std::string& version, const std::vector<Strong<GameFolder>>& folders);

// The record of the file at `path` under `name`, with flags 3; null when the file cannot be read or does not
// fit the format's 32-bit size. Format 5 records carry the zip-aware quick hash, as the launcher's checkers
// compute it.
Strong<Content5> DescribeFile5(const std::string& path, const std::string& name);
Strong<Content4> DescribeFile4(const std::string& path, const std::string& name);

// The folders of the tree under `root` (which ends with a separator) with a record for every regular file
// that `include` accepts (given the root-relative path): folders in name order with names relative to the
// root ending in '/' (the root itself is ""), files in name order, folders without files left out.
// False with `error` set when a file cannot be read or a folder cannot be listed.
using PathFilter = std::function<bool(const std::string& relativePath)>;
bool DescribeTree(const std::string& root, int32_t format, const PathFilter& include,
                  std::vector<Strong<GameFolder>>& folders, std::string& error);

}  // namespace Game
