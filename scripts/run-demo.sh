#!/usr/bin/env bash
# Installs what is missing, builds, and shows the pane on the built-in demo machine.
# Extra arguments go to zemvar (see README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# A compiler's warning never stops this build (CI sets SENTIVA_WERROR=ON to see them as errors).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSENTIVA_TESTS=OFF \
  -DSENTIVA_WERROR="${SENTIVA_WERROR:-OFF}" >/dev/null
cmake --build build
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: writing a screenshot of the pane to sentiva-demo.png instead."
  exec build/bin/zemvar --screenshot sentiva-demo.png --quit-after-load
fi
exec build/bin/zemvar "$@"
