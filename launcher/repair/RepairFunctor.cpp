#include "launcher/repair/RepairFunctor.h"

#include "gamebase/CRCChecker.h"
#include "launcher/app/AppParams.h"
#include "launcher/checks/CheckFlags.h"
#include "launcher/checks/FullCheckState.h"
#include "launcher/prefs/DownloadFlags.h"
#include "launcher/repair/RepairThread.h"
#include "launcher/states/TimerKeys.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"

#include <unordered_map>
#include <utility>

namespace Repair {
namespace {

// The game hub's pack list, relative to the game root.
constexpr char kPackList[] = "data/Packs/main.xml";

}  // namespace

Strong<Timer> RepairView::CreateTimer()
{
  return MakeTimer(TimerKey::Repair);
}

void RepairView::OnApply()
{
  PostEvent("Repair.OnApply");
}

void RepairView::OnProgress(uint32_t percent)
{
  PostEvent("Repair.OnProgress", {std::to_string(percent)});
}

void RepairView::OnSuccess(const std::vector<Game::RipFile>& files)
{
  PostEvent("Repair.OnSuccess", RipFileArguments(files));
}

void RepairView::OnFail(int32_t code, const std::vector<Game::RipFile>& files)
{
  std::vector<std::string> args{std::to_string(code)};
  std::vector<std::string> fileArgs = RipFileArguments(files);
  args.insert(args.end(), fileArgs.begin(), fileArgs.end());
  PostEvent("Repair.OnFail", args);
}

void RepairView::OnLockedFile(const std::string& source, const std::string& destination)
{
  PostEvent("Repair.OnLockedFile", {source, destination});
}

Strong<RepairFunctor> RepairFunctor::Create(Strong<RepairView> view, Strong<AppParams> params,
                                            Strong<RepairPackage> package, Strong<Game::IGameVersion> records)
{
  if (!view || !params || !package || !records)
    return nullptr;
  return Strong<RepairFunctor>(
      new RepairFunctor(std::move(view), std::move(params), std::move(package), std::move(records)));
}

RepairFunctor::RepairFunctor(Strong<RepairView> view, Strong<AppParams> params, Strong<RepairPackage> package,
                             Strong<Game::IGameVersion> records)
    : m_view(std::move(view)), m_params(std::move(params)), m_package(std::move(package)),
      m_records(std::move(records))
{
}

RepairFunctor::~RepairFunctor()
{
  Release();
}

bool RepairFunctor::Start()
{
  if (m_started || m_thread || m_timer)
    return false;
  m_started = true;

  RepairThread::Settings settings;
  settings.m_gameRoot = m_params->m_gameRoot;
  settings.m_packageFolder = m_package->m_folder;
  settings.m_leftovers = m_package->m_leftovers;
  if (DownloadFlags::ProgressiveDownload() && !CheckFlags::MinimumCheck()) {
    settings.m_successDeletions.push_back(settings.m_gameRoot / kPackList);
    settings.m_successDeletions.push_back(settings.m_gameRoot / Resources::LoadString(StringId::PlayDockIni));
  }
  std::unordered_map<std::string, std::pair<std::string, Strong<Game::Content>>> records;
  for (const Strong<Game::GameFolder>& folder : m_records->GetFolders())
    for (const Strong<Game::Content>& record : folder->m_contents)
      records[folder->m_name + record->m_name] = {folder->m_name, record};
  for (const Game::RipFile& file : m_package->m_files) {
    RepairThread::Item item{file, {}, nullptr};
    if (auto found = records.find(file.m_path); found != records.end()) {
      item.m_folderName = found->second.first;
      item.m_record = found->second.second;
      // A package file is trusted only when its whole content matches.
      item.m_record->m_flags |= Game::Content::kFullHash;
    }
    settings.m_items.push_back(std::move(item));
  }

  Strong<Timer> timer = m_view->CreateTimer();
  if (!timer)
    return false;
  auto job = std::make_shared<RepairThread>(
      std::move(settings), Game::CreateCRCChecker(Game::GameVersionFormat, Game::kCheckerBufferSize), m_mailbox);
  m_waker = std::make_unique<Platform::MainLoopWaker>([this] { Tick(0); });
  m_mailbox->SetWake(m_waker->WakeFunction());
  auto thread = std::make_unique<CheckThread>("RepairThread", std::move(job));
  timer->TickEvent().Subscribe(this, &RepairFunctor::Tick);
  if (!thread->Start() || !timer->Start(kPollPeriodMs)) {
    timer->TickEvent().Unsubscribe(this);
    m_mailbox->Abandon();
    return false;
  }
  m_thread = std::move(thread);
  m_timer = std::move(timer);
  m_view->OnApply();
  return true;
}

bool RepairFunctor::Tick(uint64_t)
{
  // A page event may lead the page to replace this application.
  Strong<RepairFunctor> keepAlive(this);
  RepairMailbox::Report report;
  if (!m_mailbox->Take(report))
    return true;
  m_view->OnProgress(report.m_progress);
  switch (report.m_kind) {
  case RepairMailbox::Kind::kNone:
    break;
  case RepairMailbox::Kind::kLockedFile:
    m_view->OnLockedFile(report.m_source, report.m_destination);
    break;
  case RepairMailbox::Kind::kSuccess:
    Release();
    m_view->OnSuccess(report.m_files);
    m_end.Raise(true);
    break;
  case RepairMailbox::Kind::kFailure:
    Release();
    m_view->OnFail(report.m_failureCode, report.m_files);
    m_end.Raise(false);
    break;
  }
  return true;
}

bool RepairFunctor::Answer(bool retry)
{
  return m_thread && m_mailbox->Answer(retry);
}

void RepairFunctor::Release()
{
  if (Strong<Timer> timer = std::move(m_timer)) {
    timer->Stop();
    timer->TickEvent().Unsubscribe(this);
  }
  if (m_thread) {
    m_mailbox->Abandon();
    m_thread = nullptr;
  }
  // After the worker: a wake it sends until then finds the waker gone and does nothing.
  m_waker = nullptr;
}

}  // namespace Repair
