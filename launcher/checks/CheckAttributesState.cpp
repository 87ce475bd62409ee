#include "launcher/checks/CheckAttributesState.h"

#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/states/CommandCodes.h"
#include "launcher/states/TimerKeys.h"
#include "nstl/StrProc.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPollPeriodMs = 1000;
constexpr int kAttempts = 3;
constexpr auto kRetryDelay = std::chrono::milliseconds(100);
constexpr size_t kMaxFailedFolders = 3;
constexpr const char* kPatchToolFolder = "bin/";
constexpr const char* kPatchTool = "DudeVuvodud.exe";
constexpr const char* kPersonalFolder = "Personal/";
// Checked under the Personal folder, in this order.
constexpr const char* kQuickList[] = {"user.cfg.bak", "global.cfg", "social.cfg", "user.cfg"};

bool IsReadOnly(const fs::path& path)
{
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Adds the owner's write permission to a file that exists and lacks it; false when it stays read-only after
// three attempts 100 ms apart. The permission bit itself is tested: a process running as root could write
// regardless, but the patch tool may not run as root.
bool MakeWritable(const fs::path& path)
{
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!IsReadOnly(path))
      return true;
    if (attempt > 0)
      std::this_thread::sleep_for(kRetryDelay);
    std::error_code error;
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, error);
  }
  return !IsReadOnly(path);
}

std::string WithSeparator(std::string path)
{
  if (!path.empty() && path.back() != '/' && path.back() != '\\')
    path += '/';
  return path;
}

std::vector<std::string> QuickListWalk(const std::string& root)
{
  std::vector<std::string> failed;
  const std::string folder = root + kPersonalFolder;
  int failures = 0;
  for (const char* name : kQuickList) {
    if (MakeWritable(folder + name))
      continue;
    if (failures++ == 0)
      failed.push_back(folder);
    if (failures == int(kMaxFailedFolders))
      break;
  }
  return failed;
}

}  // namespace

Strong<Timer> CheckAttributesView::CreateTimer()
{
  return MakeTimer(TimerKey::CheckAttributes);
}

void CheckAttributesView::OnStartChecking()
{
  PostEvent("CheckAttributes.OnStartChecking");
}

void CheckAttributesView::OnSuccessChecking()
{
  PostEvent("CheckAttributes.OnSuccessChecking");
}

void CheckAttributesView::OnFailedResetAttr(const std::vector<std::string>& folders)
{
  PostEvent("CheckAttributes.OnFailedChecking_ResetAttrError", folders);
}

void CheckAttributesView::OnFailedUnknown()
{
  PostEvent("CheckAttributes.OnFailedChecking_UnknownError");
}

CheckAttributesThread::CheckAttributesThread(std::string root, Strong<Game::IGameVersion> version,
                                             std::shared_ptr<CheckMailbox> mailbox)
    : m_root(std::move(root)), m_version(std::move(version)), m_mailbox(std::move(mailbox))
{
  CheckFlags::CheckAttributesStop() = false;
}

void CheckAttributesThread::RequestStop()
{
  CheckFlags::CheckAttributesStop() = true;
}

void CheckAttributesThread::Run()
{
  std::atomic<bool>& stop = CheckFlags::CheckAttributesStop();
  std::vector<std::string> failed;
  if (m_version && !m_version->GetFolders().empty()) {
    if (!MakeWritable(m_root + kPatchToolFolder + kPatchTool))
      failed.push_back(m_root + kPatchToolFolder);
    for (const Strong<Game::GameFolder>& folder : m_version->GetFolders()) {
      if (failed.size() >= kMaxFailedFolders || stop)
        break;
      const std::string folderPath = WithSeparator(m_root + folder->m_name);
      std::error_code error;
      if (!fs::exists(folderPath, error))
        continue;
      for (const Strong<Game::Content>& record : folder->m_contents) {
        if (stop)
          break;
        if (!MakeWritable(folderPath + record->m_name)) {
          failed.push_back(folderPath);
          break;
        }
      }
    }
  }
  if (stop)
    return;
  const bool success = failed.empty() && m_version && !m_version->GetFolders().empty();
  m_mailbox->SetFailedFolders(std::move(failed));
  if (success)
    m_mailbox->ReportSuccess();
  else
    m_mailbox->ReportFailure(nullptr);
}

CheckAttributesFunctor::CheckAttributesFunctor(Strong<CheckAttributesView> view, Strong<AppParams> params)
    : ThreadedCheckFunctor("CheckAttributesThread"), m_view(std::move(view)), m_params(std::move(params))
{
}

bool CheckAttributesFunctor::Start(const std::string& argument)
{
  m_view->OnStartChecking();
  if (IsRunning())
    return false;
  Mailbox()->Clear();
  const std::string root = WithSeparator(m_params->m_gameRoot);
  std::shared_ptr<CheckThread::Job> job;
  if (StrProc::ToBool(argument)) {
    job = std::make_shared<CheckAttributesThread>(root, m_params->GetGameVersion(), Mailbox());
  } else {
    std::vector<std::string> failed = QuickListWalk(root);
    const bool success = failed.empty();
    Mailbox()->SetFailedFolders(std::move(failed));
    if (success)
      Mailbox()->ReportSuccess();
    else
      Mailbox()->ReportFailure(nullptr);
  }
  return Launch(std::move(job), m_view->CreateTimer(), kPollPeriodMs);
}

void CheckAttributesFunctor::OnReport(CheckMailbox::Report& report)
{
  if (report.m_result == CheckMailbox::Result::None)
    return;
  ReleaseTimer();
  ReleaseThread();
  if (report.m_result == CheckMailbox::Result::Success)
    m_view->OnSuccessChecking();
  else if (!report.m_folders.empty())
    m_view->OnFailedResetAttr(report.m_folders);
  else
    m_view->OnFailedUnknown();
}

bool CheckAttributesState::OnCommand(int32_t code, const std::string& param)
{
  if (code == CommandCode::AppExit) {
    CheckFlags::CheckAttributesStop() = true;
    m_functor = nullptr;
  }
  return false;
}
