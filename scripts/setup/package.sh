#!/usr/bin/env bash
# Builds Release (build-release/) and writes the Debian packages into dist/:
#   orvalink       the application with its menu entry, icons and metainfo
#   tavo-lv2       the Tavo LV2 plugins, in /usr/lib/lv2 where hosts look
#   quadrel-tools  quadrelctl, quadrel-sim, quadrel-render, tavo-host
# then runs lintian on each; an error from it fails the run. Install them
# with: sudo apt install ./dist/*.deb
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup/install_deps.sh

cmake --preset release
cmake --build build-release
rm -rf dist build-release/packages
cpack --config build-release/CPackConfig.cmake -B build-release/packages
mkdir -p dist
mv build-release/packages/*.deb dist/

# Warnings lintian still gives are explained in the README (Installing).
status=0
for deb in dist/*.deb; do
  lintian --fail-on error "$deb" || status=1
done
ls -l dist/
exit $status
