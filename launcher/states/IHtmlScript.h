#pragma once
// The bridge to the page's script: named page events with text arguments. The page has one entry
// function, MessageProc, which receives an array: the event name followed by the arguments.
//
// Main thread only (the page's script runs on the thread that created the web view).

#include <functional>
#include <string>
#include <vector>

class IHtmlScript {
public:
  // How a call ended, once the page ran it: empty when it ran, otherwise why not (the script's error).
  // Called on the main thread; never after the bridge was unbound (its window is going).
  using CallDone = std::function<void(const std::string& error)>;

  // Calls MessageProc with [name, args...]. Before the page is bound the call is kept and made, in order,
  // when it binds (as a direct call of the function named like the event). True when the call was issued
  // or kept; false when the page has no MessageProc. Script calls are asynchronous: a script error is
  // logged, and reported to the caller through the overload with `done`.
  virtual bool PostEvent(const std::string& name, const std::vector<std::string>& args) = 0;
  // The same, telling `done` how the call ended. A bridge whose calls end at once (no page behind it)
  // reports at once: an issued call ran.
  virtual bool PostEvent(const std::string& name, const std::vector<std::string>& args, CallDone done)
  {
    bool issued = PostEvent(name, args);
    if (done)
      done(issued ? std::string() : "not issued");
    return issued;
  }
  // The same without arguments; kept before binding as a positional call with no arguments.
  virtual bool PostEvent(const std::string& name) = 0;
  // Calls `function` with one array argument holding the arguments.
  virtual bool CallArray(const std::string& function, const std::vector<std::string>& args) = 0;
  // Calls `function` with the arguments as separate parameters, the first argument first.
  virtual bool CallPositional(const std::string& function, const std::vector<std::string>& args) = 0;

protected:
  ~IHtmlScript() = default;
};
