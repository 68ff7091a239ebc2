#!/usr/bin/env bash
# Times a full scan (walk, categories, catalogue, applications, login items,
# snapshots, volumes, Trash and the save) against walking the same roots
# alone, to show what the stages after the walk cost.
#   bench/scan.sh [RUNS]
# The roots are the current layout's scan roots that exist. The saved scan
# goes to a temporary data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/lib.sh
install_missing hyperfine:hyperfine
build_drive
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# The roots the scan walks, read from its own summary.
mapfile -t roots < <(XDG_DATA_HOME=$data XDG_CONFIG_HOME=$data "$drive" scan --json |
  python3 -c 'import json,sys; print("\n".join(r["id"] for r in json.load(sys.stdin)["roots"]))')
walks=""
for r in "${roots[@]}"; do walks+="$drive walk '$r' >/dev/null; "; done
echo "roots: ${roots[*]}"

XDG_DATA_HOME=$data XDG_CONFIG_HOME=$data hyperfine -N --warmup 1 --runs "$runs" --export-json "$data/t.json" \
  -n scan "$drive scan" -n walk "sh -c \"$walks\"" >/dev/null
python3 - "$data/t.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"walk of the same roots  {r['walk']:.3f} s (median)")
print(f"full scan               {r['scan']:.3f} s (median)")
print(f"stages after the walk   {100 * (r['scan'] / r['walk'] - 1):+.1f} %")
PY
