#!/usr/bin/env bash
# Times `spanwell-drive empty-trash` against `rm -rf` of an identical tree: a
# home Trash of generated items (files, and folders with files inside), each
# with its info file, copied afresh (and synced) before every run. Prints the
# median wall time and the mean user and system times of each, and the
# median of the runs' own ratios of ours to rm's.
# Goal: no slower than rm -rf.
#
#   bench/empty-trash.sh
#
# Settings (environment):
#   ITEMS=100000           trashed items
#   FOLDER_PERCENT=10      share of the items that are folders (two files and a subfolder with two more)
#   MEAN_FILE_BYTES=4096   mean file size (exponential, allocated with posix_fallocate)
#   SEED=1                 the tree's shape and sizes follow from it
#   RUNS=5                 timed runs of each command
# Everything it makes lies in its own work folder in $TMPDIR (else /var/tmp),
# removed at the end: the driver's home folder and its system root (which has
# no mount table, so no trash of a mounted file system is looked at) are there.
# Installs what it needs with apt-get (run it as root, or have the tools).
set -euo pipefail
cd "$(dirname "$0")/.."

ITEMS=${ITEMS:-100000}
FOLDER_PERCENT=${FOLDER_PERCENT:-10}
MEAN_FILE_BYTES=${MEAN_FILE_BYTES:-4096}
SEED=${SEED:-1}
RUNS=${RUNS:-5}

source bench/lib.sh
install_missing python3:python3
build_drive

work=$(mktemp -d "${TMPDIR:-/var/tmp}/spanwell-empty-trash.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "generating $ITEMS trashed items in $work ..." >&2
python3 - "$work/template" "$ITEMS" "$FOLDER_PERCENT" "$MEAN_FILE_BYTES" "$SEED" <<'EOF'
import os, random, sys
top, items, folder_percent, mean, seed = sys.argv[1], *map(int, sys.argv[2:])
rng = random.Random(seed)
os.makedirs(f"{top}/files")
os.makedirs(f"{top}/info")
def make_file(path):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o644)
    size = int(rng.expovariate(1 / mean)) if mean > 0 else 0
    if size:
        os.posix_fallocate(fd, 0, size)
    os.close(fd)
for i in range(items):
    name = f"item{i}.{rng.choice(['txt', 'png', 'pdf', 'json', 'tar.gz'])}"
    item = f"{top}/files/{name}"
    if rng.random() * 100 < folder_percent:
        os.makedirs(f"{item}/sub")
        for path in ("a", "b", "sub/c", "sub/d"):
            make_file(f"{item}/{path}")
    else:
        make_file(item)
    with open(f"{top}/info/{name}.trashinfo", "w") as info:
        info.write(f"[Trash Info]\nPath=/home/user/Documents/{name}\nDeletionDate=2024-05-01T10:00:00\n")
EOF

# The driver's world: a home folder whose Trash is the copy.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache SPANWELL_ROOT=$work/system
unset SPANWELL_LAYOUT
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$SPANWELL_ROOT"
trash=$XDG_DATA_HOME/Trash
copy=$work/copy
for target in trash copy; do
    printf '#!/bin/sh\nset -e\nrm -rf "%s"\ncp -a "%s" "%s"\nsync\n' "${!target}" "$work/template" "${!target}" \
        >"$work/prepare-$target"
    chmod +x "$work/prepare-$target"
done

# The driver empties the whole Trash before it is timed.
"$work/prepare-trash"
"$drive" empty-trash --json >"$work/check.json"
python3 - "$work/check.json" "$ITEMS" "$trash" <<'EOF'
import json, os, sys
outcome, items, trash = json.load(open(sys.argv[1])), int(sys.argv[2]), sys.argv[3]
left = os.listdir(f"{trash}/files") + os.listdir(f"{trash}/info")
if outcome["itemsRemoved"] != items or outcome["failures"] or left:
    sys.exit(f"empty-trash removed {outcome['itemsRemoved']} of {items} items, "
             f"{len(outcome['failures'])} failures, {len(left)} entries left")
EOF

# The two commands run in turns, which first alternating from run to run, so
# that both meet the same state of the disk and its journal; each run's own
# ratio is kept, and the figure is their median.
TIMEFORMAT='%R %U %S'
for ((run = 0; run < RUNS; run++)); do
    order=(trash copy)
    ((run % 2 == 0)) || order=(copy trash)
    for target in "${order[@]}"; do
        "$work/prepare-$target"
        if [[ $target == trash ]]; then
            { time "$drive" empty-trash >"$work/outcome.txt" 2>"$work/errors.txt"; } 2>>"$work/times.$target"
        else
            { time rm -rf "$copy"; } 2>>"$work/times.$target"
        fi
    done
done

python3 - "$work" "$ITEMS" <<'EOF'
import statistics, sys
work, items = sys.argv[1], int(sys.argv[2])
ours, rm = ([list(map(float, line.split())) for line in open(f"{work}/times.{t}")] for t in ("trash", "copy"))
wall = [o[0] / max(r[0], 1e-3) for o, r in zip(ours, rm)]
cpu = [(o[1] + o[2]) / max(r[1] + r[2], 1e-3) for o, r in zip(ours, rm)]
print(f"{items} trashed items, each with its info file; {len(wall)} runs of each, in turns")
print()
print("| command | median wall time | mean user | mean system |")
print("|---|---|---|---|")
for name, rows in (("spanwell-drive empty-trash", ours), ("rm -rf", rm)):
    print(f"| {name} | {statistics.median(r[0] for r in rows):.2f} s | {statistics.mean(r[1] for r in rows):.2f} s "
          f"| {statistics.mean(r[2] for r in rows):.2f} s |")
print()
print(f"against rm -rf, median of the runs' own ratios: wall {statistics.median(wall):.2f}x "
      f"(runs {min(wall):.2f}-{max(wall):.2f}x), CPU {statistics.median(cpu):.2f}x (runs {min(cpu):.2f}-{max(cpu):.2f}x)")
print(f"goal: no slower than rm -rf (wall 1.00x at most): {'met' if statistics.median(wall) <= 1.0 else 'missed'}")
EOF
