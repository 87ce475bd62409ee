#include "platform/RegistryStore.h"

#include "platform/InvokingUser.h"

#include <glib.h>
#include <cstdlib>
#include <memory>

namespace Platform {

namespace {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// The whole store; empty when the file is missing or unreadable.
KeyFile Load()
{
  KeyFile file(g_key_file_new());
  g_key_file_load_from_file(file.get(), RegistryStore::FilePath().c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
  return file;
}

bool Save(GKeyFile* file)
{
  std::string path = RegistryStore::FilePath();
  gchar* folder = g_path_get_dirname(path.c_str());
  CreateFoldersForInvokingUser(folder, 0700);
  g_free(folder);
  // The file is replaced (written aside, then renamed), so it is new after each save.
  return g_key_file_save_to_file(file, path.c_str(), nullptr) && GiveToInvokingUser(path);
}

std::optional<std::string> Read(const std::string& keyPath, const std::string& name)
{
  KeyFile file = Load();
  gchar* value = g_key_file_get_string(file.get(), keyPath.c_str(), name.c_str(), nullptr);
  if (!value)
    return std::nullopt;
  std::string result = value;
  g_free(value);
  return result;
}

bool Write(const std::string& keyPath, const std::string& name, const std::string& value)
{
  KeyFile file = Load();
  g_key_file_set_string(file.get(), keyPath.c_str(), name.c_str(), value.c_str());
  return Save(file.get());
}

}  // namespace

std::string RegistryStore::FilePath()
{
  // An elevated launcher keeps the settings of the user it works for, not root's.
  const char* configured = std::getenv("XDG_CONFIG_HOME");
  const std::optional<UserIdentity> invoker = InvokingUser();
  std::string base;
  if (configured && configured[0] == '/')
    base = configured;
  else if (invoker)
    base = invoker->m_home + "/.config";
  else
    base = g_get_user_config_dir();
  gchar* path = g_build_filename(base.c_str(), "KestrelLauncher", "registry.ini", nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

std::optional<uint32_t> RegistryStore::ReadDword(const std::string& keyPath, const std::string& name)
{
  std::optional<std::string> text = Read(keyPath, name);
  if (!text)
    return std::nullopt;
  guint64 value = 0;
  if (!g_ascii_string_to_unsigned(text->c_str(), 10, 0, UINT32_MAX, &value, nullptr))
    return std::nullopt;
  return uint32_t(value);
}

bool RegistryStore::WriteDword(const std::string& keyPath, const std::string& name, uint32_t value)
{
  return Write(keyPath, name, std::to_string(value));
}

std::optional<std::string> RegistryStore::ReadString(const std::string& keyPath, const std::string& name)
{
  return Read(keyPath, name);
}

bool RegistryStore::WriteString(const std::string& keyPath, const std::string& name, const std::string& value)
{
  return Write(keyPath, name, value);
}

}  // namespace Platform
