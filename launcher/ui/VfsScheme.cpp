#include "launcher/ui/VfsScheme.h"

#include "io/Streams.h"
#include "nstl/StrProc.h"
#include "vfs/IVFS.h"
#include "vfs/WinVFS.h"

#include <map>
#include <webkit2/webkit2.h>

namespace VfsScheme {

namespace {

// The streams opened so far, by path exactly as asked for: a repeated request is served from the start of
// the stream opened the first time.
std::map<std::string, Strong<CDataStream>>& StreamCache()
{
  static std::map<std::string, Strong<CDataStream>> cache;
  return cache;
}

bool g_schemeRegistered = false;

void FailRequest(WebKitURISchemeRequest* request)
{
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such resource");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void OnRequest(WebKitURISchemeRequest* request, gpointer)
{
  std::string bytes;
  if (!ReadAddress(webkit_uri_scheme_request_get_uri(request), &bytes)) {
    FailRequest(request);
    return;
  }
  // No type is given: the engine tells each file's type from its data and address.
  gsize size = bytes.size();
  GBytes* data = g_bytes_new(bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  webkit_uri_scheme_request_finish(request, stream, gint64(size), nullptr);
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace

bool MountResources(const std::string& root, const std::string& packName, std::string_view archive)
{
  if (!g_schemeRegistered) {
    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), kScheme, OnRequest, nullptr, nullptr);
    g_schemeRegistered = true;
  }
  Strong<NVFS::CWinVFS> files(new NVFS::CWinVFS(root));
  // An archive without members still mounts: every request then fails and the page never gets ready.
  files->AddPack(StrProc::AnsiToWide(packName), 0, archive.data(), archive.size());
  StreamCache().clear();
  NVFS::SetCurrentVFS(files);
  return true;
}

void UnmountResources()
{
  StreamCache().clear();
  NVFS::SetCurrentVFS(nullptr);
}

bool ReadResource(const std::string& path, std::string* bytes)
{
  Strong<NVFS::IVFS> files = NVFS::GetCurrentVFS();
  if (!files)
    return false;
  Strong<CDataStream>& stream = StreamCache()[path];
  if (stream) {
    stream->Seek(0);
  } else {
    stream = files->OpenFile(NVFS::FileName(path));
    if (!stream || !stream->CanRead()) {
      StreamCache().erase(path);
      return false;
    }
  }
  bytes->resize(stream->GetSize());
  bytes->resize(stream->Read(bytes->data(), bytes->size()));
  return true;
}

bool ReadAddress(const std::string& address, std::string* bytes)
{
  std::optional<std::string> path = PathOfAddress(address);
  if (!path)
    return false;
  if (ReadResource(*path, bytes))
    return true;
  size_t firstName = path->find('/');
  return firstName != std::string::npos && ReadResource(path->substr(firstName + 1), bytes);
}

std::optional<std::string> PathOfAddress(const std::string& address)
{
  size_t start = address.find("//");
  if (start == std::string::npos)
    return std::nullopt;
  std::string path = address.substr(start + 2);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with('/'))
    path.pop_back();
  path = StrProc::UrlUnescape(path);
  if (path.empty() || path.front() == '/' || path.front() == '\\')
    return std::nullopt;
  for (const std::string& part : StrProc::Split(path, "/")) {
    for (const std::string& piece : StrProc::Split(part, "\\")) {
      if (piece == ".." || piece.find('\0') != std::string::npos)
        return std::nullopt;
    }
  }
  return path;
}

}  // namespace VfsScheme
