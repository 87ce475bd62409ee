#pragma once
// Test helpers for exchanges: a subscriber that records what an exchange reports, and a polling loop that
// drives a client or server as the window timer would.

#include "basic/RefCounter.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// One line per event, in order: "error 3", "http -4", "length 5", "complete <body>". Data events are kept
// apart (their number depends on how the bytes arrive).
class ExchangeLog : public RefCounter {
public:
  template <class Source>
  void Listen(Source& source)
  {
    source.ErrorEvent().Subscribe(this, &ExchangeLog::OnError);
    source.HttpErrorEvent().Subscribe(this, &ExchangeLog::OnHttpError);
    source.ContentLengthEvent().Subscribe(this, &ExchangeLog::OnContentLength);
    source.DataEvent().Subscribe(this, &ExchangeLog::OnData);
    source.CompleteEvent().Subscribe(this, &ExchangeLog::OnComplete);
  }

  // Whether the exchange has reported its end (error, HTTP error or completion).
  bool Ended() const { return m_ended; }

  void OnError(int code) { End("error " + std::to_string(code)); }
  void OnHttpError(int code) { End("http " + std::to_string(code)); }
  void OnContentLength(uint64_t length) { m_events.push_back("length " + std::to_string(length)); }
  bool OnData(const char* data, size_t size)
  {
    m_dataSizes.push_back(size);
    if (m_takeData)
      m_streamed.append(data, size);
    return m_takeData;
  }
  bool OnComplete(const char* data, size_t size)
  {
    m_body.assign(data, size);
    End("complete " + m_body);
    return false;
  }

  std::vector<std::string> m_events;
  std::vector<size_t> m_dataSizes;  // the size each data event showed
  bool m_takeData = false;          // the answer to data events: true takes the bytes into m_streamed
  std::string m_streamed;
  std::string m_body;               // what the complete event delivered
  std::function<void()> m_onEnd;    // runs after the end was recorded

private:
  void End(std::string event)
  {
    m_events.push_back(std::move(event));
    m_ended = true;
    if (m_onEnd)
      m_onEnd();
  }

  bool m_ended = false;
};

// Calls polled.Process with the real milliseconds since the previous call, about every millisecond, until
// `done` holds or `limit` passed. Returns the last result of Process.
template <class Polled>
bool PollUntil(Polled& polled, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(20))
{
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  bool result = true;
  while (!done() && Clock::now() - start < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Clock::time_point now = Clock::now();
    result = polled.Process(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count()));
    last = now;
  }
  return result;
}
