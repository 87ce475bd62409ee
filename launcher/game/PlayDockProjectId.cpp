#include "launcher/game/PlayDockProjectId.h"

#include "config/GlobalVar.h"
#include "io/Streams.h"
#include "launcher/app/PathJoin.h"
#include "vfs/ZipArchive.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace Game {

void LoadPlayDockProjectId(const std::string& gameRoot)
{
  GlobalVar projectId("playdock_project_id");
  if (projectId.GetInt() != 0)
    return;
  const std::string packPath = JoinPath(gameRoot, "data/Packs/Version.pak");
  std::error_code error;
  if (!std::filesystem::is_regular_file(packPath, error))
    return;
  Strong<NVFS::ZipArchive> pack = MakeStrong<NVFS::ZipArchive>(packPath);
  const int member = pack->FindMember("Version/PlayDockInfo.bin");
  if (member < 0)
    return;
  Strong<CDataStream> stream = pack->OpenMember(member);
  if (!stream)
    return;
  std::string text(stream->GetSize(), '\0');
  text.resize(stream->Read(text.data(), text.size()));
  text.erase(std::remove(text.begin(), text.end(), '#'), text.end());
  int value = 0;
  if (std::sscanf(text.c_str(), "%d", &value) == 1 && value != 0)
    projectId.Set(value);
}

}  // namespace Game
