# Helpers the benchmarks share; source it after setting WORK (a scratch folder removed at exit) and DATA (the
# folder whose www/ nginx serves).
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0; sleep 0.05; done; return 1; }
# The seconds a command takes, its output discarded.
seconds() { local start=$EPOCHREALTIME; "$@" >/dev/null 2>&1; awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# nginx serving $DATA/www on 127.0.0.1:$NGINX_PORT (a free port unless set), logging each request's bytes sent
# (sent_bytes). With a limit (limit_rate per request, $1), a small send buffer, since nginx paces only what the
# socket does not take at once and loopback's buffers take a whole request.
NGINX_PID=""
start_nginx() {
  local limit="${1:-}"
  NGINX_PORT="${NGINX_PORT:-$(free_port)}"
  mkdir -p "$WORK/nginx/temp"
  cat >"$WORK/nginx/nginx.conf" <<CONF
master_process off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log;
events { worker_connections 1024; }
http {
  log_format bytes '\$uri \$body_bytes_sent';
  access_log $WORK/nginx/access.log bytes;
  sendfile on;
  ${limit:+limit_rate $limit;}
  client_body_temp_path $WORK/nginx/temp/body; proxy_temp_path $WORK/nginx/temp/proxy;
  fastcgi_temp_path $WORK/nginx/temp/fastcgi; uwsgi_temp_path $WORK/nginx/temp/uwsgi; scgi_temp_path $WORK/nginx/temp/scgi;
  default_type application/octet-stream;
  server { listen 127.0.0.1:$NGINX_PORT${limit:+ sndbuf=64k}; root $DATA/www; }
}
CONF
  : >"$WORK/nginx/access.log"
  nginx -p "$WORK/nginx" -e "$WORK/nginx/error.log" -c "$WORK/nginx/nginx.conf" -g 'daemon off;' &
  NGINX_PID=$!
  PIDS+=($NGINX_PID)
  wait_port "$NGINX_PORT"
}
stop_nginx() { kill "$NGINX_PID"; wait "$NGINX_PID" 2>/dev/null || true; }
# The bytes nginx sent since it started, for requests whose path matches $1 (all by default).
sent_bytes() { awk -v path="${1:-}" '$1 ~ path { s += $2 } END { print s + 0 }' "$WORK/nginx/access.log"; }
