#!/usr/bin/env bash
# Times `spanwell-drive empty-trash` against `rm -rf` of an identical tree: a
# home Trash of generated items (files, and folders with files inside), each
# with its info file, copied afresh (and synced) before every run. Prints the
# median wall time and the mean user and system times of each, and the ratio
# of ours to rm's.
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
# Installs what it needs with apt-get (run it as root, or have the tools);
# without hyperfine it times the runs itself.
set -euo pipefail
cd "$(dirname "$0")/.."

ITEMS=${ITEMS:-100000}
FOLDER_PERCENT=${FOLDER_PERCENT:-10}
MEAN_FILE_BYTES=${MEAN_FILE_BYTES:-4096}
SEED=${SEED:-1}
RUNS=${RUNS:-5}

source bench/lib.sh
install_missing python3:python3
install_missing hyperfine:hyperfine || echo "hyperfine is not available: timing the runs here" >&2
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

names=("spanwell-drive empty-trash" "rm -rf")
if command -v hyperfine >/dev/null; then
    hyperfine -N --output=pipe --runs "$RUNS" --export-json "$work/times.json" \
        --prepare "$work/prepare-trash" -n "${names[0]}" "$drive empty-trash" \
        --prepare "$work/prepare-copy" -n "${names[1]}" "rm -rf $copy" >&2
else
    TIMEFORMAT='%R %U %S'
    for target in trash copy; do
        for ((run = 0; run < RUNS; run++)); do
            "$work/prepare-$target"
            if [[ $target == trash ]]; then
                { time "$drive" empty-trash >"$work/outcome.txt"; } 2>>"$work/times.$target"
            else
                { time rm -rf "$copy"; } 2>>"$work/times.$target"
            fi
        done
    done
    python3 - "$work" "${names[@]}" <<'EOF'
import json, statistics, sys
work, names = sys.argv[1], sys.argv[2:]
results = []
for target, name in zip(("trash", "copy"), names):
    rows = [list(map(float, line.split())) for line in open(f"{work}/times.{target}")]
    results.append({"command": name, "median": statistics.median(r[0] for r in rows),
                    "user": statistics.mean(r[1] for r in rows), "system": statistics.mean(r[2] for r in rows)})
json.dump({"results": results}, open(f"{work}/times.json", "w"))
EOF
fi

python3 - "$work/times.json" "$ITEMS" <<'EOF'
import json, sys
results, items = json.load(open(sys.argv[1]))["results"], int(sys.argv[2])
ours, rm = results
print(f"{items} trashed items, each with its info file")
print()
print("| command | median wall time | mean user | mean system | wall ratio to rm -rf | CPU ratio to rm -rf |")
print("|---|---|---|---|---|---|")
for r in results:
    cpu = (r["user"] + r["system"]) / (rm["user"] + rm["system"])
    print(f"| {r['command']} | {r['median']:.2f} s | {r['user']:.2f} s | {r['system']:.2f} s "
          f"| {r['median'] / rm['median']:.2f}x | {cpu:.2f}x |")
EOF
