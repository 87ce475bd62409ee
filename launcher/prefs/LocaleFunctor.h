#pragma once
// The interface language: the code is kept in the user settings file ("localization") and reported to
// the page. Runs synchronously inside the commands; no timer.
//
// Main thread only.

#include "basic/RefCounter.h"
#include "launcher/prefs/LocaleView.h"

#include <string>

class ILocaleFunctor : public RefCounter {
public:
  // Reports the saved language code.
  virtual void Load() = 0;
  // Saves `code` with the whole user settings file and reports it.
  virtual void Save(const std::string& code) = 0;
};

class LocaleFunctor : public ILocaleFunctor {
public:
  explicit LocaleFunctor(Strong<ILocaleView> view);

  void Load() override;
  void Save(const std::string& code) override;

private:
  Strong<ILocaleView> m_view;
};
