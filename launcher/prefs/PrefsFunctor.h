#pragma once
// The settings tab's work: reads the game's and the launcher's settings into a record for the page, and
// writes the record the page sends back into the user settings file. Runs synchronously inside the
// commands; no timer.
//
// Main thread only.

#include "basic/RefCounter.h"
#include "launcher/prefs/DisplayModeList.h"
#include "launcher/prefs/PrefsRecord.h"
#include "launcher/prefs/PrefsView.h"

class IPrefsFunctor : public RefCounter {
public:
  // Fills the record from the settings and reports it (or reports the error when no display mode is
  // offered). `progressive`: the page's progressive-download flag, kept process-wide.
  virtual void Load(bool progressive) = 0;
  // Stores the record, writes the settings, saves the user settings file and reports.
  virtual void Apply(const PrefsRecord& record) = 0;
  // Applies the default record and reports.
  virtual void Reset() = 0;
  // Sets the background full download for this run (the file is not saved) and reports it.
  virtual void SetDownloadFull(bool downloadFull) = 0;
};

class PrefsFunctor : public IPrefsFunctor {
public:
  PrefsFunctor(Strong<IPrefsView> view, DisplayModeList modes);

  void Load(bool progressive) override;
  void Apply(const PrefsRecord& record) override;
  void Reset() override;
  void SetDownloadFull(bool downloadFull) override;

  const PrefsRecord& GetCurrent() const { return m_current; }

private:
  void ReadSettings();
  void WriteSettings();

  Strong<IPrefsView> m_view;
  const DisplayModeList m_modes;
  PrefsRecord m_current;
  PrefsRecord m_defaults;
};
