#pragma once
// Downloads PlayDock's installer over HTTP into "<game root>/-gup-/NKestrelLoader.exe", then its detached
// signature "NKestrelLoader.exe.sig" from the same server folder (SignedProgram.h).
//
// The exchanges' events are queued (1 complete, 2 progress, 3 disk full, 4 write failed, 5 server error,
// 6 logic error) and handed to the page one per tick: a progress event at once, any other only after
// 500 ms without a delivery, so that the page's progress screen is seen. The installer is written beside its
// target and put in place (readable and executable by the user only) when the whole body arrived, so a broken
// download never leaves a partial installer that 3702 would run. The download is complete only once the
// signature, read back from the disk with the installer, verifies under the game version key; otherwise both
// files are deleted and the page gets a logic error: the HTTP code of a missing signature, or
// HttpEvents::kBadDocument for one that does not verify. The folder is made the user's alone (0700), so
// nobody else can replace the installer between its check and its run; a folder owned by anyone else is
// refused as a write failure.
//
// Main thread only (timer ticks and the HTTP client's events inside them).

#include "io/AtomicFile.h"
#include "launcher/playdock/SysPDViews.h"
#include "launcher/states/IAbstractFunctor.h"
#include "launcher/states/Timer.h"
#include "net/HttpHandlerFunctorBase.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace SysPDDownload {

using SysPDDownloadFunctorBase = HttpHandler::HttpHandlerFunctorBase<AbstractFunctor::IAbstractFunctor, Timer>;

class SysPDDownloadFunctor final : public SysPDDownloadFunctorBase {
public:
  // The installer's size as the page shows it before the server tells.
  static constexpr uint32_t kExpectedSize = 4194304;
  // Below this much free space a failed write is a full disk.
  static constexpr uint64_t kDiskSpaceNeeded = 4194304;
  static constexpr uint32_t kTickPeriodMs = 500;
  static constexpr uint64_t kDeliveryIntervalMs = 500;

  enum Event : int32_t { Complete = 1, Progress = 2, DiskFull = 3, WriteFailed = 4, ServerError = 5, LogicError = 6 };

  SysPDDownloadFunctor(Strong<AbstractServer::IAbstractServer> server, Strong<SysPDDownloadView> view,
                       std::string installerPath);

  using SysPDDownloadFunctorBase::Start;
  // Opens the file and sends the request; false when the request cannot start.
  bool Start() override;
  bool Tick(uint64_t elapsedMs) override;

  bool OnData(const char* data, size_t size) override;
  bool OnComplete(const char* data, size_t size) override;
  void OnError(int code) override;
  void OnHttpError(int code) override;

  const std::string& GetInstallerPath() const { return m_installerPath; }
  // The installer is in place and its signature verified.
  bool IsVerified() const { return m_verified; }
  uint32_t GetBytesWritten() const { return m_written; }

protected:
  Strong<Timer> CreateTimer() override { return m_view->CreateTimer(); }
  void OnStarted() override;

private:
  bool WriteBlock(const char* data, size_t size);
  // The installer is complete: puts it in place and asks for its signature.
  void OnInstallerComplete();
  // The signature arrived: verifies the installer with it.
  void OnSignatureComplete(const char* data, size_t size);
  // Deletes the installer and its signature, so that nothing unchecked is left to run.
  void RemoveDownload();
  void Queue(Event event);
  void Deliver(Event event);

  Strong<SysPDDownloadView> m_view;
  const std::string m_installerPath;
  std::unique_ptr<IO::AtomicFileWriter> m_file;
  uint32_t m_written = 0;
  uint32_t m_rate = 0;
  std::chrono::steady_clock::time_point m_lastBlock = std::chrono::steady_clock::now();
  std::deque<Event> m_events;
  int32_t m_serverError = 0;
  int32_t m_logicError = 0;
  uint64_t m_sinceDelivery = 0;
  bool m_finished = false;
  // The second exchange, the signature's, runs.
  bool m_fetchingSignature = false;
  bool m_verified = false;
};

}  // namespace SysPDDownload
