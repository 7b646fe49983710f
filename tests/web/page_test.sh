#!/usr/bin/env bash
# The web page in the system's Chromium (tests/web/page_test.mjs), when the page, the
# browser and playwright-core are there (scripts/build_web.sh --tests brings them).
#   page_test.sh BUILD_WEB_DIR LINUX_BUILD_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
web=$(realpath "$1")
if [ ! -f "$web/qvmod.html" ] || [ ! -x /usr/bin/chromium ] || [ ! -d "$here/node_modules/playwright-core" ]; then
  echo "no page, Chromium or playwright-core (scripts/build_web.sh --tests brings them)"
  exit 77
fi
exec node "$here/page_test.mjs" "$web" "$(realpath "$2")/qvmod"
