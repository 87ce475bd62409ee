#include "config/ConfigKeys.h"
#include "config/GlobalRegistrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Config::kLauncherSettings;
using Config::kRuntimeSettings;
using Config::kUserSettings;

struct KeyRow {
  const char* name;
  const StorageGroup* group;
  GlobalValue::Type type;
  const char* value;  // the default as the value's text
};

// The key table as the game and the server documents know it: a renamed key or a changed default breaks
// existing installations silently.
const KeyRow kKeys[] = {
  {"hostIP", &kLauncherSettings, GlobalValue::kText, "127.0.0.1"},
  {"hostPath", &kLauncherSettings, GlobalValue::kText, "/patch/"},
  {"hostPort", &kLauncherSettings, GlobalValue::kNumber, "9326"},
  {"hostType", &kLauncherSettings, GlobalValue::kText, "http"},
  {"hostTimeout", &kLauncherSettings, GlobalValue::kNumber, "30000"},
  {"chnSrvlistUrl", &kLauncherSettings, GlobalValue::kText, ""},
  {"gameLaunchKey", &kLauncherSettings, GlobalValue::kText, ""},
  {"sysPdDownloadServer", &kLauncherSettings, GlobalValue::kText, ""},
  {"localization", &kUserSettings, GlobalValue::kText, ""},
  {"launcherLogin", &kUserSettings, GlobalValue::kText, ""},
  {"screenshot_dir", &kUserSettings, GlobalValue::kText, "../Personal/Screenshots/"},
  {"full_version_confirmed", &kUserSettings, GlobalValue::kNumber, "0"},
  {"use_crash_report", &kUserSettings, GlobalValue::kNumber, "1"},
  {"use_playdock_start", &kUserSettings, GlobalValue::kNumber, "0"},
  {"firewall_rule_answer", &kUserSettings, GlobalValue::kText, ""},
  {"gfxFullScreen", &kUserSettings, GlobalValue::kNumber, "0"},
  {"gfxResolution", &kUserSettings, GlobalValue::kText, "1280x1024"},
  {"use_move_by_click", &kUserSettings, GlobalValue::kNumber, "1"},
  {"muteAll", &kUserSettings, GlobalValue::kNumber, "0"},
  {"gfxAutoDetect", &kUserSettings, GlobalValue::kNumber, "1"},
  {"gfxSystemSpec", &kUserSettings, GlobalValue::kNumber, "0"},
  {"gfxSystemSpecPartial", &kUserSettings, GlobalValue::kNumber, "0"},
  {"gfx_texture_mip", &kUserSettings, GlobalValue::kNumber, "0"},
  {"launcherPatchSaveSize", &kUserSettings, GlobalValue::kNumber, "1000"},
  {"full_updates", &kUserSettings, GlobalValue::kNumber, "0"},
  {"download_only_requested_packs", &kUserSettings, GlobalValue::kNumber, "0"},
  {"prepatch_download", &kUserSettings, GlobalValue::kNumber, "0"},
  {"download_full_background", &kUserSettings, GlobalValue::kNumber, "0"},
  {"prepatch_limit_active", &kUserSettings, GlobalValue::kNumber, "20"},
  {"prepatch_limit_run", &kUserSettings, GlobalValue::kNumber, "100"},
  {"prepatch_ready", &kUserSettings, GlobalValue::kText, ""},
  {"torrentLocalOnly", &kLauncherSettings, GlobalValue::kNumber, "0"},
  {"webSeedPeerRateFloor", &kLauncherSettings, GlobalValue::kNumber, "524288"},
  {"webSeedLeadRate", &kLauncherSettings, GlobalValue::kNumber, "1.04858e+06"},
  {"webSeedAlwaysOn", &kLauncherSettings, GlobalValue::kNumber, "0"},
  {"override_hash_addler", &kUserSettings, GlobalValue::kNumber, "2.14748e+09"},
  {"soft_hash_addler", &kUserSettings, GlobalValue::kText, ""},
  {"sys_pd_transition", &kUserSettings, GlobalValue::kNumber, "0"},
  {"sys_pd_interval", &kUserSettings, GlobalValue::kNumber, "0"},
  {"sys_pd_skip_date", &kUserSettings, GlobalValue::kNumber, "0"},
  {"playdock_project_id", &kRuntimeSettings, GlobalValue::kNumber, "0"},
  {"playdock_project_id_auto_detect", &kRuntimeSettings, GlobalValue::kNumber, "1"},
  {"fakePlayDock", &kRuntimeSettings, GlobalValue::kNumber, "0"},
  {"logEnabled", &kRuntimeSettings, GlobalValue::kNumber, "0"},
  {"uploadLimit", &kRuntimeSettings, GlobalValue::kNumber, "1.04858e+06"},
};

TEST(ConfigKeys, EveryKeyHasItsGroupTypeAndDefault)
{
  Config::LinkKeyTable();
  const GlobalRegistrator& registry = GlobalRegistrator::Instance();
  for (const KeyRow& key : kKeys) {
    SCOPED_TRACE(key.name);
    EXPECT_TRUE(registry.InGroup(key.name, key.group));
    const GlobalValue value = registry.GetValue(key.name);
    EXPECT_EQ(value.GetType(), key.type);
    EXPECT_EQ(value.AsString(), key.value);
  }
  EXPECT_EQ(GlobalVar("override_hash_addler").GetInt(), 2147483647);
  EXPECT_EQ(GlobalVar("uploadLimit").GetInt(), 1048576);

  // No key beyond the table in the stored groups.
  for (const StorageGroup* group : {&kLauncherSettings, &kUserSettings}) {
    std::vector<std::string> names;
    registry.ListGroup(group, &names);
    for (const std::string& name : names)
      EXPECT_TRUE(std::any_of(std::begin(kKeys), std::end(kKeys), [&](const KeyRow& key) { return name == key.name; }))
        << name;
  }
}

}  // namespace
