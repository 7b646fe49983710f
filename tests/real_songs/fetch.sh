#!/usr/bin/env bash
# Fetches Debian's packages with real MOD songs into DIR without installing them:
# freedroid-data and tecnoballz-data hold MOD files, triplane keeps its songs inside
# fokker.dks. Exits 0 with DIR/unpacked filled, or non-zero when they cannot be had.
# Test processes run side by side and call this at once: the first fetches, the rest wait.
set -u
dir=${1:?usage: fetch.sh DIR}
mkdir -p "$dir" && cd "$dir" || exit 1
exec 9>.lock
flock 9 || exit 1
[ -f unpacked/.complete ] && exit 0
rm -rf unpacked debs && mkdir -p unpacked debs && cd debs || exit 1
packages=(freedroid-data tecnoballz-data triplane)
if ! timeout 120 apt-get download "${packages[@]}" >download.log 2>&1; then
  # A fresh machine may have no package lists yet.
  [ "$(id -u)" -eq 0 ] || exit 1
  timeout 300 apt-get update >>download.log 2>&1 || exit 1
  timeout 120 apt-get download "${packages[@]}" >>download.log 2>&1 || exit 1
fi
for deb in ./*.deb; do
  dpkg-deb -x "$deb" ../unpacked || exit 1
done
touch ../unpacked/.complete
