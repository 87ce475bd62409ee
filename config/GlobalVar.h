#pragma once
// Named global variables. Any module may hold its own `GlobalVar` for a name; the registry
// (GlobalRegistrator.h) binds every object of a name together, so setting one changes them all.
//
// One object per name carries the definition (default, storage group, change callback); the others are
// references that bind by name only. Definitions and references are made at static initialisation in the
// module that needs them; a reference made before the definition holds the empty value until the
// definition arrives, so the order of static initialisation between modules does not matter.
//
// Threads: the main thread only (the registry has no lock); static initialisation runs before any other
// thread exists.

#include "config/GlobalValue.h"

#include <functional>
#include <string>

// A storage group: the identity shared by the variables one settings file loads and saves. Groups are
// compared by address; the name is for people reading a debugger.
struct StorageGroup {
  const char* name;
};

class GlobalVar {
public:
  enum Kind : int { kDefining = 0, kReference = 1 };
  // Runs on the main thread after every change of the name's value, once per change.
  using Callback = std::function<void(const std::string& name, const GlobalValue& value)>;

  // Defines `name` with its default in `group` (null: no group). `initial` takes every default type:
  // bool, integers, float, double, narrow and wide text.
  GlobalVar(std::string name, const GlobalValue& initial, const StorageGroup* group, Callback callback = {});
  // A reference: binds to `name` and takes its current value.
  explicit GlobalVar(std::string name);
  ~GlobalVar();

  GlobalVar(const GlobalVar&) = delete;
  GlobalVar& operator=(const GlobalVar&) = delete;

  Kind GetKind() const { return m_kind; }
  const std::string& GetName() const { return m_name; }

  const GlobalValue& GetValue() const { return m_value; }
  bool GetBool() const { return m_value.AsBool(); }
  int32_t GetInt() const { return m_value.AsInt(); }
  int64_t GetInt64() const { return m_value.AsInt64(); }
  float GetFloat() const { return m_value.AsFloat(); }
  double GetDouble() const { return m_value.AsDouble(); }
  const std::string& GetString() const { return m_value.AsString(); }
  std::wstring GetWString() const { return m_value.AsWString(); }

  // Stores the value (any default type converts) and gives it to every other object of the name.
  void Set(const GlobalValue& value);

  // False when the registry refused the object (a command has the name): it then stands alone.
  bool IsBound() const { return m_registered; }

  // A definition that a settings file makes for a name nobody defined: no callback.
  struct FileCreated {};
  GlobalVar(std::string name, const GlobalValue& initial, const StorageGroup* group, FileCreated);

private:
  friend class GlobalRegistrator;  // copies a changed value into every other object of the name

  void Define(const GlobalValue& initial, const StorageGroup* group, Callback callback, bool fileCreated);

  Kind m_kind;
  std::string m_name;
  GlobalValue m_value;
  bool m_registered = false;
};
