#!/usr/bin/env bash
# Installs what is missing, builds telv against the bundled fixture of the
# hosted app (tests/e2e/fixture), starts the fixture servers on 127.0.0.1 and
# then the program. Needs a desktop session to show its window.
set -euo pipefail
cd "$(dirname "$0")/.."

port=47800
second_port=47801

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "scripts/run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run it in a desktop session" >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DTELV_BUILD_TESTS=OFF -DTELV_BUILD_BENCH=OFF \
  -DTELV_APP_URL="http://127.0.0.1:${port}/company-platform"
cmake --build build/run -j "$(nproc)" --target telv

coproc server { exec python3 -u tests/e2e/fixture/server.py --port "$port" --second-port "$second_port"; }
server_pid=$server_PID
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
if ! read -r ready <&"${server[0]}"; then
  echo "scripts/run.sh: the fixture server did not start" >&2
  exit 1
fi
echo "$ready"
build/run/src/telv "$@"
