#!/usr/bin/env bash
# The main job: installs what is needed, builds, starts four simulated units
# and Orvalink against them, all inside the private network namespace
# (scripts/run/isolated). Orvalink finds the units by broadcast: at its first run
# it asks whether to add every unit found (answer Yes).
#
#   scripts/run/run_orvalink.sh
#
# Where the window appears:
#   - on your desktop, when DISPLAY names a local X server (":0") or
#     WAYLAND_DISPLAY a Wayland compositor with Qt's Wayland plugin installed
#     (both are reached through sockets in the file system, which the private
#     namespace shares);
#   - otherwise on a virtual display of its own (Xvfb :78 with a window
#     manager). Take a picture of it from another terminal with
#     scripts/run/snapshot.sh FILE.png
# Closing the window (or Ctrl-C) ends everything. QUADREL_BUILD_DIR picks the
# build folder (default build/); QUADREL_UNITS the number of units (1-8).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${QUADREL_BUILD_DIR:-build}
if [ "${QUADREL_ISOLATED:-}" != 1 ]; then
  scripts/setup/install_deps.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --target orvalink quadrel-sim
  exec scripts/run/isolated "$0" "$@"
fi

count=${QUADREL_UNITS:-4}
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ---- the display ----
local_x_display() {
  [[ "${DISPLAY:-}" =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]] && [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]
}
wayland_usable() {
  [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/$WAYLAND_DISPLAY" ] &&
    compgen -G "/usr/lib/*/qt6/plugins/platforms/libqwayland*.so" >/dev/null
}
if wayland_usable; then
  export QT_QPA_PLATFORM=wayland
  echo "Orvalink opens on your Wayland desktop."
elif local_x_display; then
  export QT_QPA_PLATFORM=xcb
  echo "Orvalink opens on your X display $DISPLAY."
else
  unset WAYLAND_DISPLAY
  display=:78
  screen=/tmp/orvalink-display
  mkdir -p "$screen"
  Xvfb "$display" -screen 0 1600x900x24 -fbdir "$screen" -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY=$display QT_QPA_PLATFORM=xcb
  if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    pids+=($!)
  fi
  echo "No desktop here: Orvalink runs on the virtual display $display."
  echo "See it from another terminal:  scripts/run/snapshot.sh orvalink.png"
fi

# ---- the units ----
args=()
for ((i = 0; i < count; i++)); do args+=(--unit "10.77.0.$((11 + i))"); done
"$build/sim/quadrel-sim" "${args[@]}" &
pids+=($!)
sleep 0.3
echo "$count simulated units on 10.77.0.11 and up."

# ---- the program ----
"$build/surface/qt/orvalink" &
app=$!
pids=("$app" "${pids[@]}")
wait "$app"
