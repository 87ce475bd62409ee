// krtool version show: prints a game version file as JSON, and whether its signature verifies.
#include "crypto/RsaSign.h"
#include "crypto/VersionSignature.h"
#include "gamebase/GameVersionFormats.h"
#include "io/Streams.h"
#include "nstl/StrProc.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/FileBytes.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

namespace KrTool {
namespace {

using Json = nlohmann::ordered_json;

// Turns a game version file into JSON and an exit code. RunVersionShow reads the file whole, picks
// the parser by the magic bytes and hands the parsed version to FoldersToJson in both branches.
// For format 5 it first splits the container, then checks the signature over the payload bytes
// alone. StreamOf and Span convert between the byte vectors filled by ReadFileBytes, the streams
// the parsers take and the spans the verifiers take.
Strong<CDataStream> StreamOf(const std::vector<uint8_t>& bytes)
{
  Strong<CDataStream> stream = MakeStrong<CMemoryStream>(bytes.size());
  // An empty vector may give a null data pointer, which memcpy must not receive even for a length
  // of zero.
  if (!bytes.empty())
    std::memcpy(stream->GetBuffer(), bytes.data(), bytes.size());
  return stream;
}

// The span is a view and owns nothing, so the stream has to stay alive, and its buffer unchanged,
// for as long as the span is used.
std::span<const uint8_t> Span(const CDataStream& stream)
{
  return {reinterpret_cast<const uint8_t*>(stream.GetBuffer()), stream.GetSize()};
}

// Works for both formats through the common interface and finds the kind of each record by
// dynamic_cast. Format 5 records add two hashes and format 4 records a CRC-32; a record of neither
// type would still be listed with its name, size and flags.
Json FoldersToJson(const Game::IGameVersion& version)
{
  Json folders = Json::array();
  for (const Strong<Game::GameFolder>& folder : version.GetFolders()) {
    Json files = Json::array();
    for (const Strong<Game::Content>& record : folder->m_contents) {
      Json file = {{"name", record->m_name}, {"size", record->m_size}};
      if (auto* record5 = dynamic_cast<const Game::Content5*>(record.Get())) {
        file["full_hash"] = StrProc::HexEncode(record5->m_fullHash.data(), record5->m_fullHash.size());
        file["quick_hash"] = StrProc::HexEncode(record5->m_quickHash.data(), record5->m_quickHash.size());
      } else if (auto* record4 = dynamic_cast<const Game::Content4*>(record.Get())) {
        // The padding keeps the leading zeros, so 0x1a2b is printed as "00001a2b" and the text is
        // always eight digits long.
        file["crc32"] = StrProc::Format("%08x", record4->m_crc);
      }
      file["flags"] = record->m_flags;
      files.push_back(std::move(file));
    }
    folders.push_back({{"name", folder->m_name}, {"files", std::move(files)}});
  }
  return folders;
}

int RunVersionShow(std::span<char*> args)
{
  std::vector<std::string> positional;
  std::string publicKeyPath;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!std::strcmp(args[i], "--pub")) {
      if (++i == args.size())
        return Fail(kUsage, "--pub needs a key file");
      // A repeated --pub replaces the earlier one, so the last key file counts.
      publicKeyPath = args[i];
    } else if (args[i][0] == '-' && args[i][1] == '-') {
      return Fail(kUsage, std::string("unknown option ") + args[i]);
    } else {
      positional.emplace_back(args[i]);
    }
  }
  if (positional.size() != 1)
    return Fail(kUsage, "version show needs FILE (see krtool version show --help)");
  const std::string& path = positional[0];
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadFileBytes(path, bytes, error))
    return Fail(kUsage, error);
  Strong<Crypto::IRsaSign> publicKey;
  // The key is loaded before the format is known, so an unreadable --pub file ends the command
  // even for a format 4 file, which makes no use of it. A null publicKey later selects the
  // built-in game version key.
  if (!publicKeyPath.empty()) {
    std::vector<uint8_t> keyBytes;
    if (!ReadFileBytes(publicKeyPath, keyBytes, error))
      return Fail(kUsage, error);
    publicKey = Crypto::CreateRsaSign(keyBytes);
    if (!publicKey)
      return Fail(kUsage, "not an RSA key (DER): '" + publicKeyPath + "'");
  }

  // Both formats hold their magic right after the first 32-bit field.
  const std::string magic = bytes.size() >= 8 ? std::string(bytes.begin() + 4, bytes.begin() + 8) : std::string();
  Strong<CDataStream> file = StreamOf(bytes);
  Json json;
  bool verifies = false;
  if (magic == "ver5") {
    Strong<CDataStream> payload, signature;
    Strong<Game::GameVersion5> version = MakeStrong<Game::GameVersion5>(std::string());
    // SplitContainer must run first, since it supplies the payload that ParsePayload reads.
    // Parsing does not depend on the signature, which is why the contents can be shown even when
    // it does not verify.
    if (!Game::GameVersion5::SplitContainer(*file, payload, signature) || !version->ParsePayload(payload))
      return Fail(kFailed, path + ": not a readable format-5 game version file");
    // An empty signature counts as not verifying and is not passed to either verifier.
    verifies = signature->GetSize() > 0 &&
               (publicKey ? publicKey->Verify(Span(*payload), Span(*signature))
                          : Crypto::VerifyVersionSignature(Span(*payload), Span(*signature)));
    json = {{"format", 5}, {"version", version->GetVersion()},
            {"signature",
             {{"key", publicKey ? publicKeyPath : Crypto::GameVersionKeyDescription()}, {"verifies", verifies}}},
            {"file_count", version->GetFileCount()}, {"folders", FoldersToJson(*version)}};
  } else if (magic == "ver4") {
    Strong<Game::GameVersion4> version = MakeStrong<Game::GameVersion4>(std::string());
    if (!version->Load(*file))
      return Fail(kFailed, path + ": not a readable format-4 game version file (or its CRC-32 does not match)");
    // Format 4 carries no signature. A successful Load is the whole check here, so reaching this
    // line means exit code 0.
    verifies = true;
    json = {{"format", 4}, {"version", version->GetVersion()}, {"signature", nullptr}, {"crc32_matches", true},
            {"file_count", version->GetFileCount()}, {"folders", FoldersToJson(*version)}};
  } else {
    return Fail(kFailed, path + ": not a game version file");
  }
  // File names can hold bytes that are not valid UTF-8, on which dump would throw by default; the
  // replace handler prints a replacement character instead.
  std::printf("%s\n", json.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  return verifies ? kOk : kFailed;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(version_show, "version show", "FILE [--pub PUB.der]",
               "Prints the game version file FILE (format 4 or 5) as JSON: format, version, whether the\n"
               "signature verifies and against which key (PUB.der, or the game version key built into this\n"
               "program: the development key or a publisher's), and the\n"
               "folders with their files (name, size, full and quick hash or CRC-32, flags).\n"
               "Exit code 1 when the signature does not verify (the JSON is still printed) or FILE cannot be read.",
               KrTool::RunVersionShow)
