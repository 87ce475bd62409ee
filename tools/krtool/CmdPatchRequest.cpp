// krtool patch-request: runs the launcher's patch request (command 30) for an installation and prints what
// the page would be told.
#include "launcher/app/AppParams.h"
#include "launcher/update/PatchesRequestState.h"
#include "net/HttpEvents.h"
#include "platform/MainLoop.h"
#include "tools/krtool/Command.h"
#include "tools/krtool/HeadlessWindow.h"
#include "tools/krtool/InstallationParams.h"
#include "tools/krtool/ResultOutput.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace KrTool {
namespace {

using Json = nlohmann::ordered_json;

// How long the request may take in all: the server's time-out bounds each of its steps, not the chain.
constexpr uint64_t kLongestRunMs = 10 * 60 * 1000;

// The page event as the outcome it stands for.
Json Outcome(const std::vector<std::string>& event, const PatchesRequestState& state)
{
  Json json;
  // An event is a list of strings: its name comes first and its arguments follow as text, so flags
  // are compared with "true" and codes are parsed.
  const std::string& name = event.at(0);
  if (name == "Patching.OnAnswer") {
    // The event itself carries only the flag; the patches are read from the state, in the order it
    // holds them. For each torrent the size is reported, not the content.
    json["outcome"] = "patches";
    json["isOld"] = event.at(1) == "true";
    Json patches = Json::array();
    for (const Strong<PatchInfo>& patch : state.GetPatches()->m_patches)
      patches.push_back({{"patchedTo", patch->m_patchedTo},
                         {"torrentFile", patch->m_torrentFile},
                         {"torrentBytes", patch->m_torrent.size()}});
    json["patches"] = patches;
  } else if (name == "Patching.OnResponse") {
    json["outcome"] = "no patches";
    json["advancePatch"] = event.at(1) == "true";
  } else if (name == "Patching.OnUpdateLauncher") {
    json["outcome"] = "launcher update";
  } else {
    // This branch takes each event name not matched above and expects a number as its argument,
    // since std::stoi throws on other text. An event {"Patching.OnServerError", "6"} becomes
    // "server error" with code 6. An event without a code needs its own branch.
    json["outcome"] = name == "Patching.OnServerError" ? "server error" : "logic error";
    json["code"] = std::stoi(event.at(1));
  }
  return json;
}

int RunPatchRequest(std::span<char*> args)
{
  if (args.size() != 1)
    return Fail(kUsage, "patch-request needs GAMEROOT (see krtool patch-request --help)");
  // Taken before the launcher's classes are set to work; the finished JSON goes to this stream.
  FILE* output = TakeResultOutput();
  Strong<AppParams> params = ParamsOf(args[0]);
  // Declared before the state, so it is destroyed after it and the pointer passed to Create stays
  // valid for the state's life.
  RecordingWindow window;
  Strong<PatchesRequestState> state = PatchesRequestState::Create(&window, *params);
  if (!state)
    return Fail(kFailed, params->m_gameRoot + params->m_gameVersionFile + ": the game version cannot be loaded");
  if (!state->Start())
    return Fail(kFailed, "the request could not start");
  // The first event tells the installed version; the second is the outcome.
  const uint64_t start = Platform::MonotonicMilliseconds();
  // Events are collected while the main loop runs in slices of 10 ms. The count and the elapsed
  // time are tested between slices, so the wait ends soon after the second event or after 600000
  // ms.
  while (window.m_events.size() < 2 && Platform::MonotonicMilliseconds() - start < kLongestRunMs)
    Platform::RunMainLoopFor(10);
  // The count is tested again rather than the clock, so an outcome that arrives in the last slice
  // still counts.
  if (window.m_events.size() < 2)
    return Fail(kFailed, "the server did not end the request");

  Json json;
  json["installed"] = window.m_events.at(0).at(1);
  json["server"] = params->m_hostIP + ":" + std::to_string(params->m_hostPort) + params->m_hostPath;
  // The raw event is printed next to the outcome derived from it.
  json["page"] = window.m_events.at(1);
  // The keys of the outcome are added behind those already set, and the ordered JSON type keeps
  // that order in the output.
  json.update(Outcome(window.m_events.at(1), *state));
  // With the replace handler, text that is not valid UTF-8 is printed with replacement characters;
  // the default handler would throw.
  std::fprintf(output, "%s\n", json.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  std::fflush(output);
  // Having no patches or needing a launcher update first is a proper answer and exits with kOk.
  const bool serverAnswered = json["outcome"] != "server error" && json["outcome"] != "logic error";
  return serverAnswered ? kOk : kFailed;
}

}  // namespace
}  // namespace KrTool

KRTOOL_COMMAND(patch_request, "patch-request", "GAMEROOT",
               "Runs the launcher's patch request for the installation at GAMEROOT, with the server named in its\n"
               "Profiles/Launcher.cfg (keys it lacks keep their defaults), the version of its Profiles/game.version\n"
               "and the user settings of its Personal/Global.cfg, and prints as JSON what the page is told: \"page\"\n"
               "holds the page event, \"outcome\" is one of\n"
               "  patches          with isOld and the patches (patchedTo, torrentFile, torrentBytes) in route order\n"
               "  no patches       with advancePatch: whether an advance patch set is available\n"
               "  launcher update  the launcher must be updated first\n"
               "  server error     with the transport code (3, 6, 8, 9, 11)\n"
               "  logic error      with the HTTP or document code (-1 to -5)\n"
               "The answer comes 1.5 s after the request at the earliest, as in the launcher. Exit code 1 for the\n"
               "two errors and when the game version cannot be loaded.",
               KrTool::RunPatchRequest)
