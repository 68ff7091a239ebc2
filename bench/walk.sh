#!/usr/bin/env bash
# Compares the walk of `spanwell-drive walk` with two floor programs that make
# the same system calls and build nothing (bench/walk-floor.c on one thread,
# bench/walk-floor-mt.c sharing folders between as many threads as our walk
# uses), du, ncdu and gdu on a generated tree whose pages are in the cache, and
# prints a table: median wall time, ratios to the floor and to `du -sx`, peak
# memory and our system calls per entry. The floors, our walk (on all cores, up
# to 8, and on one thread) and du run interleaved, in an order that changes
# from round to round so that each runs behind every other one equally often
# (bench/turns.py; ten rounds are one whole cycle), each after an untimed walk
# on all cores, and their ratios are the medians of each round's own; ncdu
# and gdu are timed by hyperfine. Goals: each walk within 1.05x its floor
# (all cores against the shared floor, one thread against the one-thread
# floor), ahead of du, ncdu and gdu.
#
#   bench/walk.sh
#
# Settings (environment):
#   FOLDERS=100000         folders in the generated tree
#   FILES=400000           files in it
#   MEAN_FILE_BYTES=4096   mean file size (exponential, allocated with posix_fallocate)
#   MAX_FILE_BYTES=1048576 largest file
#   SEED=1                 the tree's shape and sizes follow from it
#   TREE=/var/tmp/spanwell-walk-bench   where the tree goes (kept for the next run)
#   GENERATE=1             0: walk TREE as it stands (for instance /usr); nothing is made or removed
#   RUNS=10                timed runs of each command (rounds of the interleaved five)
# Installs what it needs with apt-get (run it as root, or have the tools).
set -euo pipefail
cd "$(dirname "$0")/.."

FOLDERS=${FOLDERS:-100000}
FILES=${FILES:-400000}
MEAN_FILE_BYTES=${MEAN_FILE_BYTES:-4096}
MAX_FILE_BYTES=${MAX_FILE_BYTES:-1048576}
SEED=${SEED:-1}
TREE=${TREE:-/var/tmp/spanwell-walk-bench}
RUNS=${RUNS:-10}
GENERATE=${GENERATE:-1}

source bench/lib.sh
install_missing gcc:gcc du:coreutils ncdu:ncdu gdu:gdu hyperfine:hyperfine strace:strace /usr/bin/time:time python3:python3 \
    script:bsdutils
build_drive

# The tree is made once per setting; a marker names the setting it was made with.
shape="$FOLDERS $FILES $MEAN_FILE_BYTES $MAX_FILE_BYTES $SEED"
if ((GENERATE)) && [[ "$(cat "$TREE/.shape" 2>/dev/null)" != "$shape" ]]; then
    # Only a tree this script made (it holds the marker) is ever removed.
    if [[ -e "$TREE" && ! -e "$TREE/.shape" ]]; then
        echo "$TREE exists and was not made by this script; set GENERATE=0 to walk it as it is" >&2
        exit 1
    fi
    echo "generating $FOLDERS folders and $FILES files in $TREE ..." >&2
    rm -rf "$TREE"
    mkdir -p "$TREE"
    python3 - "$TREE" "$FOLDERS" "$FILES" "$MEAN_FILE_BYTES" "$MAX_FILE_BYTES" "$SEED" <<'EOF'
import os, random, sys
top, folders, files, mean, largest, seed = sys.argv[1], *map(int, sys.argv[2:])
rng = random.Random(seed)
# Each folder hangs below a random earlier one, weighted towards recent ones,
# which gives the bushy, moderately deep shape of real trees.
paths = [top]
for i in range(1, folders):
    parent = paths[max(0, len(paths) - 1 - int(rng.expovariate(1 / 200)))] if rng.random() < 0.7 \
        else paths[rng.randrange(len(paths))]
    path = f"{parent}/d{i}"
    os.mkdir(path)
    paths.append(path)
for i in range(files):
    path = f"{paths[rng.randrange(len(paths))]}/f{i}.{rng.choice(['txt', 'png', 'o', 'json', 'so', 'c'])}"
    size = min(largest, int(rng.expovariate(1 / mean))) if mean > 0 else 0
    fd = os.open(path, os.O_WRONLY | os.O_CREAT, 0o644)
    if size:
        os.posix_fallocate(fd, 0, size)
    os.close(fd)
EOF
    echo "$shape" >"$TREE/.shape"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No user exclusions and no settings file outside the work folder.
export XDG_CONFIG_HOME=$work/config

gcc -O2 -o "$work/walk-floor" bench/walk-floor.c
gcc -O2 -pthread -o "$work/walk-floor-mt" bench/walk-floor-mt.c
# The shared floor runs on as many threads as our walk does: the processors
# this process may use, at most 8.
threads=$(nproc)
((threads > 8)) && threads=8

# gdu's sequential mode: --sequential where it has one, else one core.
gdu_sequential="-m 1"
gdu --help 2>&1 | grep -q -- '--sequential' && gdu_sequential="--sequential"

# Every output goes into the work folder, never to a device. The first five
# run interleaved; the rest under hyperfine. Our walk runs on as many threads
# as the process has processors (at most 8), measured against the shared
# floor, and on one, measured against the one-thread floor.
names=("walk floor, 1 thread (gcc -O2)" "walk floor, $threads threads (gcc -O2)" "spanwell-drive walk --json"
       "spanwell-drive walk --threads 1 --json" "du -sx" "ncdu -0 -o FILE" "gdu -n -p" "gdu -n -p $gdu_sequential")
commands=("$work/walk-floor $TREE" "$work/walk-floor-mt $TREE $threads" "$drive walk $TREE --json"
          "$drive walk $TREE --threads 1 --json" "du -sx $TREE"
          "ncdu -0 -o $work/ncdu.json $TREE" "gdu -n -p $TREE" "gdu -n -p $gdu_sequential $TREE")
interleaved=5

# Warm the cache, so that every tool reads the same in-memory tree.
du -sx "$TREE" >/dev/null
"$drive" walk "$TREE" >/dev/null

python3 - "$RUNS" "$work/interleaved.json" "${commands[@]:0:interleaved}" <<'EOF'
import json, statistics, subprocess, sys, time
sys.path.insert(0, "bench")
from turns import order
runs, out, commands = int(sys.argv[1]), sys.argv[2], [c.split() for c in sys.argv[3:]]
walls = [[] for _ in commands]
# Before each command an untimed walk on all cores (the shared floor's), so
# that none finds the other cores idle after a long one-thread command: a
# virtual machine's idle processors take a while to come back.
warm = commands[1]
for round in range(runs):
    for i in order(len(commands), round):
        subprocess.run(warm, stdout=subprocess.DEVNULL, check=True)
        started = time.monotonic()
        subprocess.run(commands[i], stdout=subprocess.DEVNULL, check=True)
        walls[i].append(time.monotonic() - started)
# The walk on all cores (2) is paired with the shared floor (1); every other
# command with the one-thread floor (0).
floorOf = lambda i: 1 if i == 2 else 0
json.dump({"medians": [statistics.median(w) for w in walls],
           "toFloor": [statistics.median(w[r] / walls[floorOf(i)][r] for r in range(runs)) for i, w in enumerate(walls)],
           "toDu": [statistics.median(w[r] / walls[4][r] for r in range(runs)) for w in walls]}, open(out, "w"))
EOF
hyperfine -N --warmup 2 --runs "$RUNS" --export-json "$work/times.json" "${commands[@]:interleaved}" >&2

for i in "${!commands[@]}"; do
    peak=0
    for _ in 1 2 3; do
        /usr/bin/time -f '%M' -o "$work/time.txt" ${commands[$i]} >/dev/null 2>&1
        kb=$(tail -1 "$work/time.txt")
        ((kb > peak)) && peak=$kb
    done
    echo "$peak" >"$work/peak.$i"
done

# ncdu keeps no tree when it exports; its browser does. Its memory with the
# tree held is read by quitting the browser once the scan must be over.
ncdu_seconds=$(python3 -c 'import json,sys; print(int(3 * json.load(open(sys.argv[1]))["results"][0]["median"]) + 3)' \
    "$work/times.json")
(sleep "$ncdu_seconds"; printf q) |
    /usr/bin/time -f '%M' -o "$work/ncdu-browser.txt" script -qfec "ncdu -x $TREE" "$work/typescript" >/dev/null 2>&1 || true

"$drive" walk "$TREE" --json >"$work/walk.json"
strace -f -c -o "$work/strace.txt" "$drive" walk "$TREE" >/dev/null

python3 - "$work" "$interleaved" "${names[@]}" <<'EOF'
import json, os, sys
work, interleaved, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
paired = json.load(open(f"{work}/interleaved.json"))
timed = [r["median"] for r in json.load(open(f"{work}/times.json"))["results"]]
times = paired["medians"] + timed
floor, du = times[0], times[4]
toFloor = paired["toFloor"] + [t / floor for t in timed]
toDu = paired["toDu"] + [t / du for t in timed]
peaks = [int(open(f"{work}/peak.{i}").read()) for i in range(len(names))]
walk = json.load(open(f"{work}/walk.json"))
entries = walk["files"] + walk["folders"] - 1  # every listed entry; the root is not listed
calls = {}
for line in open(f"{work}/strace.txt"):
    parts = line.split()
    if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] != "total":
        calls[parts[-1]] = int(parts[3])
print(f"tree: {walk['folders']} folders, {walk['files']} files, {walk['bytes']} bytes")
print(f"load average {os.getloadavg()[0]:.1f}; the first {interleaved} rows interleaved, their ratios paired by round")
print()
print("| command | median wall time | ratio to its floor | ratio to du -sx | peak memory | syscalls per entry |")
print("|---|---|---|---|---|---|")
for i, name in enumerate(names):
    per = ""
    if i == 2:
        stats = calls.get("newfstatat", 0) + calls.get("fstatat64", 0) + calls.get("statx", 0)
        per = f"{stats / entries:.3f} fstatat, {sum(calls.values()) / entries:.3f} in all"
    print(f"| {name} | {times[i] * 1000:.0f} ms | {toFloor[i]:.2f}x | {toDu[i]:.2f}x | {peaks[i] / 1024:.1f} MiB | {per} |")
try:
    browser = int(open(f"{work}/ncdu-browser.txt").read().split()[-1])
    print(f"| ncdu -x (browser, tree kept; memory only) | | | | {browser / 1024:.1f} MiB | |")
except (OSError, ValueError, IndexError):
    pass
print()
verdict = lambda ok: "met" if ok else "missed"
fastestPeer = min(range(4, len(names)), key=lambda i: times[i])
print(f"goal: the walk on all cores within 1.05x the shared floor: {toFloor[2]:.2f}x, {verdict(toFloor[2] <= 1.05)}")
print(f"goal: the walk on one thread within 1.05x the one-thread floor: {toFloor[3]:.2f}x, {verdict(toFloor[3] <= 1.05)}")
print(f"goal: ahead of the fastest peer ({names[fastestPeer]}, {times[fastestPeer] * 1000:.0f} ms): "
      f"{times[fastestPeer] / times[2]:.2f}x its speed, {verdict(times[2] < times[fastestPeer])}")
EOF
