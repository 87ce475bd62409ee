#pragma once
// What the web view asks of the window that hosts it.
//
// Main thread only.

#include <cstdint>
#include <string>

class CHtml_Host_Handlers {
public:
  // Opens an address outside the launcher with the system's handler (both link markers; there is no
  // separate "system browser" here).
  virtual void OpenHref(const std::string& address, bool inSystemBrowser);
  // A page command; true when handled.
  virtual bool OnAppCommand(int32_t code, const std::string& param) = 0;
  // The first document of the view has completed and the script bridge is bound.
  virtual void OnDocumentComplete() = 0;
  // Escape that the page did not take: the dialog manager's cancel.
  virtual void OnCancel() = 0;

protected:
  ~CHtml_Host_Handlers() = default;
};
