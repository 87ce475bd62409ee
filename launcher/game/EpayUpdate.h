#pragma once
// The ePay updater of the Asian edition: "ePay/autoupdate.exe", run hidden with "autoupdate.xml 0 0" in its
// own folder. The folder is filled from "ePay_original" first, with the files it does not have yet (nothing
// is overwritten); the updater is started only when that worked. Its result is not awaited.
//
// Main thread only.

#include <string>

namespace Game {

// `base` is the launcher's folder. True when the updater was started.
bool RunEpayUpdate(const std::string& base);

}  // namespace Game
