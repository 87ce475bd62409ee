#include "tests/support/NginxServer.h"

#include "tests/support/LocalPorts.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace TestSupport {

namespace fs = std::filesystem;

NginxServer::NginxServer(const fs::path& root, const std::string& rateLimit) : m_port(FreeLocalPort())
{
  const fs::path prefix = m_prefix.Path();
  fs::create_directories(prefix / "temp");
  std::ostringstream config;
  config << "master_process off;\n"
         << "pid " << (prefix / "nginx.pid").string() << ";\n"
         << "error_log " << (prefix / "error.log").string() << ";\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  log_format kr '$request_method $uri $status $body_bytes_sent';\n"
         << "  access_log " << (prefix / "access.log").string() << " kr;\n";
  for (const char* temp : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
    config << "  " << temp << "_temp_path " << (prefix / "temp" / temp).string() << ";\n";
  config << "  default_type application/octet-stream;\n";
  // nginx paces a response only past what the socket takes at once; loopback's self-tuned send buffers take
  // megabytes, a whole web seed request. A small fixed buffer makes the limit hold from the first bytes.
  std::string listenOptions;
  if (!rateLimit.empty()) {
    config << "  limit_rate " << rateLimit << ";\n";
    listenOptions = " sndbuf=64k";
  }
  config << "  server { listen 127.0.0.1:" << m_port << listenOptions << "; root " << root.string() << "; }\n}\n";
  std::ofstream(prefix / "nginx.conf") << config.str();
  m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
      "nginx", "-p", prefix.string(), "-e", (prefix / "error.log").string(), "-c", (prefix / "nginx.conf").string(),
      "-g", "daemon off;"});
  m_ready = m_process->IsRunning() && WaitForListener(m_port);
}

std::vector<NginxServer::Request> NginxServer::Requests() const
{
  std::vector<Request> requests;
  std::ifstream log(m_prefix.Path() / "access.log");
  std::string method;
  Request request;
  while (log >> method >> request.uri >> request.status >> request.bytesSent)
    requests.push_back(request);
  return requests;
}

}  // namespace TestSupport
