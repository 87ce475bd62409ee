#pragma once
// The settings tab's page events.
//
// Main thread only.

#include "launcher/prefs/PrefsRecord.h"
#include "launcher/states/IView.h"

#include <string>
#include <vector>

class IPrefsView : public IView {
public:
  using IView::IView;

  // "Prefs.OnLoad": each setting as current value then default value, then every display mode's text.
  virtual void ReportLoad(const PrefsRecord& current, const PrefsRecord& defaults,
                          const std::vector<std::string>& modeTexts) = 0;
  // "Prefs.OnError": no display mode to offer.
  virtual void ReportError() = 0;
  virtual void ReportApplied() = 0;  // "Prefs.OnApply"
  virtual void ReportReset() = 0;    // "Prefs.OnReset"
  // "App.SetDemoState": "1" while the full version is not confirmed.
  virtual void ReportDemoState(bool fullVersionConfirmed) = 0;
  // "App.SetDownloadFullState": whether the full client downloads in the background.
  virtual void ReportDownloadFullState(bool downloadFull) = 0;
  // "Launcher.SetLogin": the last login.
  virtual void ReportLogin(const std::string& login) = 0;
};

class PrefsView : public IPrefsView {
public:
  using IPrefsView::IPrefsView;

  void ReportLoad(const PrefsRecord& current, const PrefsRecord& defaults,
                  const std::vector<std::string>& modeTexts) override;
  void ReportError() override;
  void ReportApplied() override;
  void ReportReset() override;
  void ReportDemoState(bool fullVersionConfirmed) override;
  void ReportDownloadFullState(bool downloadFull) override;
  void ReportLogin(const std::string& login) override;
};
