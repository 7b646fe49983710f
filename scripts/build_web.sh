#!/usr/bin/env bash
# Builds qvmod for the web with Debian's emscripten into build-web/: the page (qvmod.html,
# qvmod-page.js, qvmod-worklet.js, qvmod.js, qvmod.wasm and qvmod.data with the resource
# library, the console font and the demo song) and the node program of the headless run
# (qvmod-node.js and qvmod-node.wasm, with QVMOD.QVL beside them). The resource library
# is the Linux build's (build/), made first where it is not there. With --tests, also what
# the page's test needs: Debian's Chromium and playwright-core from npm.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(emscripten node-acorn console-data ninja-build cmake)
[ "${1:-}" = "--tests" ] && packages+=(chromium)
bash scripts/install_packages.sh "${packages[@]}"

# emscripten's optimizer needs Debian's acorn, wherever node comes from.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
jobs=$(nproc)
# The resource library, drawn by the Linux build's tool.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target qvmod_qvl >/dev/null
for kind in node page; do
  page=OFF
  [ "$kind" = page ] && page=ON
  cmake -S . -B "build-web/$kind" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CROSSCOMPILING_EMULATOR=node \
    -DQVMOD_WEB_PAGE=$page -DQVMOD_WEB_QVL="$PWD/build/QVMOD.QVL" >/dev/null
  cmake --build "build-web/$kind" -j "$jobs"
done
cp build-web/node/qvmod-node.js build-web/node/qvmod-node.wasm build-web/node/QVMOD.QVL build-web/
cp build-web/page/qvmod.html build-web/page/qvmod-page.js build-web/page/qvmod-worklet.js \
  build-web/page/qvmod.js build-web/page/qvmod.wasm build-web/page/qvmod.data \
  build-web/page/DEMO.MOD build-web/
if [ "${1:-}" = "--tests" ]; then
  npm install --prefix tests/web --no-package-lock --no-audit --no-fund >/dev/null
fi
echo "build-web/qvmod.html and build-web/qvmod-node.js are built"
