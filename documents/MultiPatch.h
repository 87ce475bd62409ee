#pragma once
// The multi-patch description: the list of patches the patch tool applies in one run, written as the
// command file "patching.cmd" in the patch folder.
//
// Written form (xdb): "format" = "multi", then "patches" with one item per entry: "version",
// "gameVersionFile", and "patchFile" when the entry has exactly one patch file, else "patchFiles" (a list).
// Read forms: that one (an entry takes "patchFile", or "patchFiles" when "patchFile" is missing or empty),
// and an older text form: two blanks, then double-quoted paths; a path whose file name is "game.version"
// (any letter case) is the version file, every other path is a patch file and names the entry's version
// by its file name. The text form gives one entry.
//
// Threads: an object belongs to one thread at a time.

#include "basic/RefCounter.h"
#include "xml/IXmlSaver.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class MultiPatch : public RefCounter {
public:
  static constexpr std::string_view kFormat = "multi";

  struct Entry {
    std::string m_version;          // the installation's version after this entry
    std::string m_gameVersionFile;  // the version file that describes the installation after it
    std::vector<std::string> m_patchFiles;  // in the order they were found

    void Serialize(IXmlSaver& saver);
    friend bool operator==(const Entry&, const Entry&) = default;
  };

  std::vector<Entry> m_patches;  // applied in this order

  // The description held in `bytes`, either form; null when there is none: no document, a format other
  // than "multi", or no entry.
  static Strong<MultiPatch> Read(std::string_view bytes);
  static Strong<MultiPatch> ReadFile(const std::filesystem::path& file);

  // The xdb form.
  std::string Write() const;
  // Replaces `file`; false when it could not be written whole.
  bool WriteFile(const std::filesystem::path& file) const;

  // Both directions; `format` is the description's "format" field.
  void Serialize(IXmlSaver& saver, std::string& format);

private:
  static Strong<MultiPatch> ReadTextForm(std::string_view text);
};

// The description the launcher hands to the patch tool, with the tool to install: the "DudeVuvodud.exe"
// inside the first patch of the chain.
class CumulativePatch : public MultiPatch {
public:
  std::string m_toolPath;
};
