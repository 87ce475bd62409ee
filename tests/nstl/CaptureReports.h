#pragma once
// The diagnostic lines (standard output) that `action` prints.

#include <gtest/gtest.h>

#include <string>

template <class Action>
std::string CaptureReports(Action&& action)
{
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}
