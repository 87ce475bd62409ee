#include "launcher/playdock/SysPDDownloadFunctor.h"

#include "basic/Report.h"
#include "launcher/app/SignedProgram.h"
#include "net/HttpEvents.h"
#include "platform/DiskSpace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace SysPDDownload {
namespace {

// The installer as it runs: the user's to read and run, nobody's to change.
constexpr unsigned kInstallerMode = 0500;
constexpr unsigned kSignatureMode = 0400;

// Creates `folder` when missing and makes it this user's alone; the reason when it is not this user's own
// folder (a link, another owner) or cannot be made so.
std::string MakePrivateFolder(const std::string& folder)
{
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0)
    return "cannot create the folder " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
    return folder + " is not a folder of this user's";
  if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
    return "cannot keep others out of " + folder + ": " + std::strerror(errno);
  return {};
}

}  // namespace

SysPDDownloadFunctor::SysPDDownloadFunctor(Strong<AbstractServer::IAbstractServer> server,
                                           Strong<SysPDDownloadView> view, std::string installerPath)
    : SysPDDownloadFunctorBase(std::move(server)), m_view(std::move(view)), m_installerPath(std::move(installerPath))
{
  if (GetServer())
    GetServer()->DataEvent().Subscribe(this, &SysPDDownloadFunctor::OnData);
}

bool SysPDDownloadFunctor::Start()
{
  const std::string refusal = MakePrivateFolder(std::filesystem::path(m_installerPath).parent_path().string());
  if (!refusal.empty())
    KR_REPORT("PlayDock's installer is not downloaded: %s", refusal.c_str());
  else
    m_file = std::make_unique<IO::AtomicFileWriter>(m_installerPath);
  if (!m_file || !m_file->IsOpen())
    m_events.assign(1, WriteFailed);
  // The base starts the exchange with a 10 ms timer; deliveries keep to their own pace below.
  return SysPDDownloadFunctorBase::Start(std::string());
}

void SysPDDownloadFunctor::OnStarted()
{
  m_view->OnStart();
}

bool SysPDDownloadFunctor::OnData(const char* data, size_t size)
{
  // The signature is small: the client collects it for OnComplete.
  if (m_fetchingSignature)
    return false;
  if (!m_events.empty() && (m_events.back() == DiskFull || m_events.back() == WriteFailed))
    return true;
  if (!WriteBlock(data, size)) {
    std::optional<uint64_t> free = Platform::AvailableDiskSpace(std::filesystem::path(m_installerPath).parent_path());
    Queue(free && *free >= kDiskSpaceNeeded ? WriteFailed : DiskFull);
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  const auto sinceLast = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastBlock).count();
  m_written += uint32_t(size);
  m_rate = uint32_t(size / size_t(sinceLast + 1));
  m_lastBlock = now;
  if (m_events.empty() || m_events.front() != Progress)
    Queue(Progress);
  return true;
}

bool SysPDDownloadFunctor::WriteBlock(const char* data, size_t size)
{
  return m_file && m_file->IsOpen() && m_file->Write(std::string_view(data, size));
}

bool SysPDDownloadFunctor::OnComplete(const char* data, size_t size)
{
  if (m_fetchingSignature) {
    OnSignatureComplete(data, size);
    return true;
  }
  // Whatever the client still holds is the body's tail.
  if (size > 0)
    OnData(data, size);
  if (!m_events.empty() && (m_events.back() == DiskFull || m_events.back() == WriteFailed))
    return true;
  OnInstallerComplete();
  return true;
}

void SysPDDownloadFunctor::OnInstallerComplete()
{
  if (!m_file || !m_file->SetMode(kInstallerMode) || !m_file->Commit()) {
    Queue(WriteFailed);
    return;
  }
  m_file.reset();
  m_fetchingSignature = true;
  if (!GetServer() || !GetServer()->Request(kSignatureSuffix)) {
    RemoveDownload();
    Queue(WriteFailed);
  }
}

void SysPDDownloadFunctor::OnSignatureComplete(const char* data, size_t size)
{
  IO::AtomicFileWriter signature(SignatureFile(m_installerPath));
  if (!signature.Write(std::string_view(data, size)) || !signature.SetMode(kSignatureMode) || !signature.Commit()) {
    RemoveDownload();
    Queue(WriteFailed);
    return;
  }
  // Read back from the disk: what 3702 runs is what verified, in a folder only this user can change.
  const SignedProgramCheck check = CheckSignedProgram(m_installerPath);
  if (!check.m_valid) {
    KR_REPORT("PlayDock's installer refused: %s", check.m_reason.c_str());
    RemoveDownload();
    m_logicError = HttpEvents::kBadDocument;
    Queue(LogicError);
    return;
  }
  m_verified = true;
  Queue(Complete);
}

void SysPDDownloadFunctor::RemoveDownload()
{
  std::error_code error;
  std::filesystem::remove(m_installerPath, error);
  std::filesystem::remove(SignatureFile(m_installerPath), error);
}

void SysPDDownloadFunctor::OnError(int code)
{
  // A signature that did not arrive leaves an installer nobody can vouch for.
  if (m_fetchingSignature)
    RemoveDownload();
  m_serverError = code;
  Queue(ServerError);
}

void SysPDDownloadFunctor::OnHttpError(int code)
{
  if (m_fetchingSignature) {
    KR_REPORT("PlayDock's installer refused: its signature could not be downloaded (HTTP code %d)", code);
    RemoveDownload();
  }
  m_logicError = code;
  Queue(LogicError);
}

void SysPDDownloadFunctor::Queue(Event event)
{
  m_events.push_back(event);
}

bool SysPDDownloadFunctor::Tick(uint64_t elapsedMs)
{
  Strong<SysPDDownloadFunctor> keepAlive(this);
  // The exchange runs until it ended; the queued events still go out afterwards, so the timer stays.
  if (!m_finished && GetServer() && !GetServer()->Process(elapsedMs))
    m_finished = true;
  m_sinceDelivery += elapsedMs;
  if (m_events.empty())
    return true;
  if (m_sinceDelivery < kDeliveryIntervalMs && m_events.front() != Progress)
    return true;
  m_sinceDelivery = 0;
  const Event event = m_events.front();
  m_events.pop_front();
  Deliver(event);
  return true;
}

void SysPDDownloadFunctor::Deliver(Event event)
{
  switch (event) {
  case Complete:
    Stop();
    m_view->OnComplete();
    break;
  case Progress:
    m_view->OnProgress(m_written, m_rate, kExpectedSize);
    break;
  case DiskFull:
    Stop();
    m_view->OnDiskSpaceError();
    break;
  case WriteFailed:
    Stop();
    m_view->OnAccessRightsError();
    break;
  case ServerError:
    Stop();
    m_view->OnServerError(m_serverError);
    break;
  case LogicError:
    Stop();
    m_view->OnLogicError(m_logicError);
    break;
  }
}

}  // namespace SysPDDownload
