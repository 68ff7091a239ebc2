#!/usr/bin/env bash
# The desktop application's timing goals, offscreen: the first painted main
# window with a saved scan of about a million nodes against the bare restore
# of the same file, and the longest event-loop stall during a first full scan
# of this machine's scan roots.
#   bench/shell.sh [NODES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release --target snapshot_bench store_launch_bench shell_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root" "$work/data/Ostrel" "$work/config/Ostrel" "$work/scan/data" "$work/scan/config"
# With "scanOnLaunch" off the launch stops once the saved scan is shown.
echo '{"scanOnLaunch": false}' >"$work/config/Ostrel/settings.json"
KEEP=1 build-release/bench/snapshot_bench "${1:-1000000}" "$work/data/Ostrel/snapshot.plist" >/dev/null

echo "first paint against the bare restore:"
build-release/bench/shell_bench first-paint "$work" "$PWD/build-release/bench/store_launch_bench" "${2:-3}" |
  sed 's/^/  /'
echo "event loop during a first full scan:"
XDG_DATA_HOME="$work/scan/data" XDG_CONFIG_HOME="$work/scan/config" QT_QPA_PLATFORM=offscreen \
  build-release/bench/shell_bench stall | sed 's/^/  /'
