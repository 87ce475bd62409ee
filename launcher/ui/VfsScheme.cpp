#include "launcher/ui/VfsScheme.h"

#include "nstl/StrProc.h"

#include <webkit2/webkit2.h>

namespace VfsScheme {

namespace {

struct Mount {
  Strong<IResourceSource> m_source;
  bool m_registered = false;
};

Mount& GetMount()
{
  static Mount mount;
  return mount;
}

void FailRequest(WebKitURISchemeRequest* request)
{
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "No such resource");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void OnRequest(WebKitURISchemeRequest* request, gpointer)
{
  std::optional<std::string> path = PathOfAddress(webkit_uri_scheme_request_get_uri(request));
  std::string bytes;
  const Strong<IResourceSource>& source = GetMount().m_source;
  if (!path || !source || !source->Read(*path, &bytes)) {
    FailRequest(request);
    return;
  }
  gsize size = bytes.size();
  GBytes* data = g_bytes_new_take(g_memdup2(bytes.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  webkit_uri_scheme_request_finish(request, stream, gint64(size), nullptr);
  g_object_unref(stream);
  g_bytes_unref(data);
}

}  // namespace

bool MountResources(Strong<IResourceSource> source)
{
  if (!source)
    return false;
  Mount& mount = GetMount();
  if (!mount.m_registered) {
    webkit_web_context_register_uri_scheme(webkit_web_context_get_default(), kScheme, OnRequest, nullptr, nullptr);
    mount.m_registered = true;
  }
  mount.m_source = std::move(source);
  return true;
}

void UnmountResources()
{
  GetMount().m_source = nullptr;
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
