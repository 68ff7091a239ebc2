#!/usr/bin/env bash
# Times `spanwell-drive store launch` on a saved scan of about a million nodes
# (from the start of the process to the restored scan shown) against the bare
# restore of the same file in a process of its own, and prints bench/snapshot's
# own figures for the same tree beside them.
#   bench/store_launch.sh [NODES] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
build_targets snapshot_bench store_launch_bench spanwell-drive

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root" "$work/data/Ostrel" "$work/config/Ostrel"
# With "scanOnLaunch" off the launch stops once the saved scan is shown.
echo '{"scanOnLaunch": false}' >"$work/config/Ostrel/settings.json"

echo "bench/snapshot (in process):"
KEEP=1 build/bench/snapshot_bench "${1:-1000000}" "$work/data/Ostrel/snapshot.plist" "${2:-3}" | sed 's/^/  /'
echo "store launch against the bare restore:"
build/bench/store_launch_bench "$work" "$PWD/build/spanwell-drive" "${2:-3}" | sed 's/^/  /'
