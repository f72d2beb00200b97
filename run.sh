#!/usr/bin/env bash
# Sets up and starts LUMORA. Arguments are passed on to lumora.
set -euo pipefail
cd "$(dirname "$0")"
# Every program (cp290sim, lumoractl, ...) is built, as the README's next
# steps use them; the build is incremental.
bash scripts/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "lumora: no display found (DISPLAY and WAYLAND_DISPLAY are unset); run it on a desktop, or as: xvfb-run -a ./run.sh" >&2
  exit 1
fi
exec build/src/shell/lumora "$@"
