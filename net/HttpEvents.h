#pragma once
// What one HTTP exchange reports, and the codes it reports them with.
//
// Transport codes travel on the error event and reach the page through the views' "...OnServerError"
// functions; HTTP and document codes travel on the HTTP error event and reach it through "...OnLogicError".

#include "basic/EventList.h"

#include <cstddef>
#include <cstdint>

namespace HttpEvents {

// Transport codes (error event).
constexpr int kConnectionBroken = 3;  // a write or read failed, the connection broke, the response was too large
constexpr int kHostNotResolved = 6;
constexpr int kConnectRefused = 8;    // no resolved endpoint accepted the connection
constexpr int kTimedOut = 9;          // no progress for longer than the time-out
constexpr int kServiceFailed = 11;    // the I/O service itself failed

// HTTP codes (HTTP error event).
constexpr int kBadResponse = -1;  // malformed status line or a status other than 200, 403, 404, 500
constexpr int kFileNotFound = -4;  // status 403 or 404
constexpr int kServerFailed = -5;  // status 500
// Document codes of the patch-server clients, on the HTTP error event.
constexpr int kNoRoute = -2;      // no usable patch route from the installed version
constexpr int kBadDocument = -3;  // a document did not parse (the page shows a client/server version mismatch)

// Argument: one of the codes above.
using ErrorEventList = EventList<void(int code)>;
using HttpErrorEventList = EventList<void(int code)>;
// Argument: the Content-Length the server announced (informational: a body ends at connection close).
using ContentLengthEventList = EventList<void(uint64_t length)>;
// Arguments: the body collected so far and its size. A subscriber that keeps the bytes itself (streams them
// to disk) returns true, and the collected body is then emptied.
using DataEventList = EventList<bool(const char* data, size_t size)>;
// Arguments: the body still collected when the server closed the connection, and its size.
using CompleteEventList = EventList<bool(const char* data, size_t size)>;

}  // namespace HttpEvents
