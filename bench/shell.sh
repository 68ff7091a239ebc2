#!/usr/bin/env bash
# The desktop application's timing goals, offscreen: the first painted main
# window with a saved scan of about a million nodes against the bare restore
# of the same file (goal: 1.2 x), and the longest event-loop stalls (goal: one
# frame, 16 ms) from the window's first paint on during a first full scan of
# this machine's scan roots and during the launch's rescan that replaces
# the restored saved scan (a home of another shape) while the browse screen
# is open. Every run has a home and XDG folders of its own, inside a
# temporary folder. Exits non-zero when a step fails.
#   bench/shell.sh [NODES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
build_targets store_launch_bench shell_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root" "$work/data/Ostrel" "$work/config/Ostrel"
# With "scanOnLaunch" off the launch stops once the saved scan is shown.
echo '{"scanOnLaunch": false}' >"$work/config/Ostrel/settings.json"
build/bench/shell_bench save "${1:-1000000}" "$work/data/Ostrel/snapshot.plist" >/dev/null

echo "first paint against the bare restore:"
build/bench/shell_bench first-paint "$work" "$PWD/build/bench/store_launch_bench" "${2:-3}" |
  sed 's/^/  /'
echo "event loop during the scans:"
# A tiny run (under 100,000 nodes, as CI makes one) scans only its own empty
# home, so that it ends in seconds; a full run scans this machine's roots.
if (("${1:-1000000}" < 100000)); then
  SPANWELL_ROOT="$work/root" build/bench/shell_bench stall "$work" "${2:-3}" | sed 's/^/  /'
else
  build/bench/shell_bench stall "$work" "${2:-3}" | sed 's/^/  /'
fi
