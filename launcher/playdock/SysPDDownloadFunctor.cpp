#include "launcher/playdock/SysPDDownloadFunctor.h"

#include "basic/Report.h"
#include "platform/DiskSpace.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace SysPDDownload {

SysPDDownloadFunctor::SysPDDownloadFunctor(Strong<AbstractServer::IAbstractServer> server,
                                           Strong<SysPDDownloadView> view, std::string installerPath)
    : SysPDDownloadFunctorBase(std::move(server)), m_view(std::move(view)), m_installerPath(std::move(installerPath))
{
  if (GetServer())
    GetServer()->DataEvent().Subscribe(this, &SysPDDownloadFunctor::OnData);
}

bool SysPDDownloadFunctor::Start()
{
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(m_installerPath).parent_path(), error);
  m_file = std::make_unique<IO::AtomicFileWriter>(m_installerPath);
  if (!m_file->IsOpen())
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
  // Whatever the client still holds is the body's tail.
  if (size > 0)
    OnData(data, size);
  if (!m_events.empty() && (m_events.back() == DiskFull || m_events.back() == WriteFailed))
    return true;
  if (!m_file || !m_file->SetMode(0700) || !m_file->Commit()) {
    Queue(WriteFailed);
    return true;
  }
  Queue(Complete);
  return true;
}

void SysPDDownloadFunctor::OnError(int code)
{
  m_serverError = code;
  Queue(ServerError);
}

void SysPDDownloadFunctor::OnHttpError(int code)
{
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
