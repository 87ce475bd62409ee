#pragma once
// A fixture for the launcher's flows against the patch server of PatchServerSite.h; the launch parameters
// name that server.
//
// Test thread only. Header only, for test targets that link the launcher.

#include "tests/support/LauncherFlowTest.h"
#include "tests/support/PatchServerSite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

class PatchServerFlowTest : public LauncherFlowTest, protected PatchServerSite {
protected:
  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PublishHistory());
    m_params->m_hostIP = "127.0.0.1";
    m_params->m_hostPath = "/patch/";
    m_params->m_hostPort = m_nginx->Port();
    m_params->m_hostTimeout = 30000;
  }
};
