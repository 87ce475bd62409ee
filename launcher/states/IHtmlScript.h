#pragma once
// The bridge to the page's script: named page events with text arguments. The page has one entry
// function, MessageProc, which receives an array: the event name followed by the arguments.
//
// Main thread only (the page's script runs on the thread that created the web view).

#include <string>
#include <vector>

class IHtmlScript {
public:
  // Calls MessageProc with [name, args...]. Before the page is bound the call is kept and made, in order,
  // when it binds (as a direct call of the function named like the event). True when the call was issued
  // or kept; script calls are asynchronous, so script errors are only logged.
  virtual bool PostEvent(const std::string& name, const std::vector<std::string>& args) = 0;
  // The same without arguments; kept before binding as a positional call with no arguments.
  virtual bool PostEvent(const std::string& name) = 0;
  // Calls `function` with one array argument holding the arguments.
  virtual bool CallArray(const std::string& function, const std::vector<std::string>& args) = 0;
  // Calls `function` with the arguments as separate parameters, the first argument first.
  virtual bool CallPositional(const std::string& function, const std::vector<std::string>& args) = 0;

protected:
  ~IHtmlScript() = default;
};
