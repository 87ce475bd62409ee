/*
 * Hands the key over through the environment or standard input, each read being one-shot: a second
 * call does not get the same key again.
 */
#include "platform/AuthKeyHandover.h"

#include <cstdlib>
#include <iostream>

namespace Platform {

std::string TakeAuthKeyFromEnvironment()
{
  const char* value = std::getenv(kAuthKeyVariable);
  // Copied before unsetenv, which may invalidate the pointer getenv returned.
  std::string key = value ? value : "";
  unsetenv(kAuthKeyVariable);
  return key;
}

std::vector<std::string> AuthKeyEnvironment(const std::string& key)
{
  if (key.empty())
    return {};
  return {std::string(kAuthKeyVariable) + "=" + key};
}

std::string ReadAuthKeyLine()
{
  std::string line;
  std::getline(std::cin, line);
  return line;
}

}  // namespace Platform
