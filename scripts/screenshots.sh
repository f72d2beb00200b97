#!/usr/bin/env bash
# Makes the README's screenshots in docs/screenshots from the whole-program
# runs on Xvfb with openbox: the first-hour tests save the screens along the
# way when LUMORA_SCREENSHOTS names a directory (first-hour-*.png), and
# scripts/event-window-screenshot.sh takes the event-file window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --target first_hour_x11_tests lumora lumconf cp290sim >/dev/null
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# The tests run as "nobody" when started as root.
chmod 777 "$shots"
LUMORA_SCREENSHOTS="$shots" build/tests/e2e/first_hour_x11_tests
mkdir -p docs/screenshots
for name in lumconf-com-port lumconf-latlong first-start units-on event-dialog event-window download upload device-lost; do
  if [ -f "$shots/$name.png" ]; then
    cp "$shots/$name.png" "docs/screenshots/first-hour-$name.png"
  else
    echo "screenshots: $name.png was not made" >&2
    exit 1
  fi
done
sh scripts/event-window-screenshot.sh
echo "docs/screenshots: $(ls docs/screenshots | wc -l) pictures"
