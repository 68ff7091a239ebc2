#!/usr/bin/env bash
# Times a full scan (walk, categories, catalogue, applications, login items,
# snapshots, volumes, Trash and the save) against walking the same root
# alone, to show what the stages after the walk cost. The figures:
#   walk      `spanwell-drive walk` of the root;
#   on show   the scan until its result is ready, which is when the store
#             shows it (the store saves it afterwards, in the background);
#   saved     the scan until its result is also saved: written, synced and
#             renamed into place, and the folder synced;
#   sync      writing the same number of bytes to a new file in the same
#             folder, syncing it, renaming it and syncing the folder, timed
#             apart: what the file system alone takes to make that many
#             bytes safe, the floor of any save;
#   beyond    saved − walk − sync: what the scan costs beyond its floor
#             (the stages after the walk, and the encoding of the file);
#   CPU       the processor time (user and system, every thread) of the whole
#             scan process against that of the walk process;
# and the goal the scan is held to: saved ≤ 1.05 × (walk + sync), as the
# median of the rounds' own ratios. Beside them the peers on the same root:
# du -sx (a walk) and ncdu -0 -o FILE (a walk whose tree is written to a
# file, not synced), timed as whole processes, like our own two commands.
#
#   bench/scan.sh [ROUNDS]    (10 by default)
#
# Settings (environment):
#   TREE=/var/tmp/spanwell-walk-bench   the root to scan: the tree bench/walk.sh
#            makes (500,000 entries; run that first). The scan then walks this
#            root alone: it is the home folder, and the system folders lie
#            below an empty folder (SPANWELL_ROOT). Empty: the current
#            layout's scan roots that exist, the real home among them, and
#            no peers.
# Each round runs the scan once, the walk once per root, the sync and the
# peers once, in an order that changes from round to round so that each
# runs behind every other one equally often (bench/turns.py; ten rounds are
# one whole cycle), each after an untimed walk on all cores, and after each
# the file systems are synced, so that none pays for the writes the one
# before left; figures
# are medians over the rounds (min–max). Our commands are compared by the time
# each process reports for its work (the "seconds" of --json): the walks
# would otherwise pay one process start per root against the scan's one. The
# saved scan, the settings, the caches and the peers' output go to a
# temporary folder; nothing is written into the scanned root.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
TREE=${TREE-/var/tmp/spanwell-walk-bench}
source bench/lib.sh
install_missing python3:python3 du:coreutils ncdu:ncdu
build_drive
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/data" "$work/root"
if [[ -n "$TREE" ]]; then
    if [[ ! -d "$TREE" ]]; then
        echo "$TREE is missing: run bench/walk.sh to make it, or set TREE to a folder to scan" >&2
        exit 1
    fi
    export HOME=$TREE SPANWELL_ROOT=$work/root
fi

XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/data XDG_CACHE_HOME=$work/cache python3 - "$drive" "$rounds" "$work" "$TREE" <<'PY'
import json, os, resource, statistics, subprocess, sys, time
sys.path.insert(0, "bench")
from turns import order
drive, rounds, work, tree = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]

def cpu():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime

def run(*args):
    started, began = cpu(), time.monotonic()
    out = subprocess.run([drive, *args, "--json"], capture_output=True, text=True, check=True).stdout
    return json.loads(out), cpu() - started, time.monotonic() - began

def timed(command):
    began = time.monotonic()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - began

# The saved scan, found by its name below the data folder.
def saved_file():
    for folder, _, names in os.walk(f"{work}/data"):
        if "snapshot.plist" in names:
            return os.path.join(folder, "snapshot.plist")
    raise SystemExit("the scan saved no file")

# The same bytes as the saved scan, written to a new file beside it and made
# safe as a save makes them: synced, renamed over an earlier copy, the folder
# synced. The earlier copy is held open across the rename and let go after
# the timing, as the save lets go of the file it replaces: freeing its blocks
# is no part of making the new bytes safe. Returns (write and sync of the
# file, rename and folder sync).
def sync_apart(path):
    content = open(path, "rb").read()
    folder = os.path.dirname(path)
    scratch, kept = f"{folder}/.sync-bench", f"{folder}/sync-bench"
    earlier = os.open(kept, os.O_RDONLY) if os.path.exists(kept) else None
    began = time.monotonic()
    fd = os.open(scratch, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    view = memoryview(content)
    while view:
        view = view[os.write(fd, view):]
    os.fsync(fd)
    synced = time.monotonic()
    os.rename(scratch, kept)
    os.close(fd)
    folder_fd = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
    os.fsync(folder_fd)
    os.close(folder_fd)
    done = time.monotonic()
    if earlier is not None:
        os.close(earlier)
    return synced - began, done - synced

# The roots the scan walks, read from its own summary (this run also warms the caches).
first = run("scan")[0]
roots = [r["id"] for r in first["roots"]] or [tree]
peers = [("du -sx", ["du", "-sx", *roots]), ("ncdu -0 -o FILE", ["ncdu", "-0", "-x", "-o", f"{work}/ncdu.json", *roots])] \
    if tree else []
for _, command in peers:
    timed(command)

# An untimed walk of the roots on all cores before each step: a step that
# came after a long single-threaded peer would otherwise find the other
# cores idle for seconds, and a virtual machine's idle processors take a
# while to come back (a sync that follows them takes three times as long
# or more). The save meets the cores busy, right after its walk; so does each
# step here.
def warm():
    for root in roots:
        subprocess.run([drive, "walk", root], stdout=subprocess.DEVNULL, check=True)
    os.sync()
print("roots:", " ".join(roots), f"({first['fileCount']} files)")
f = {k: [] for k in ("shown", "saved", "walk", "sync", "syncFile", "syncFolder", "scanWall", "walkWall",
                     "scanCpu", "walkCpu", "bytes", "beyond", "saving", *[name for name, _ in peers])}
ratios = {k: [] for k in ("shown", "saved", "goal", "cpu")}
for round in range(rounds):
    steps = ["scan", "walk", "sync", *[name for name, _ in peers]]
    steps = [steps[i] for i in order(len(steps), round)]
    for step in steps:
        warm()
        if step == "scan":
            summary, used, wall = run("scan")
            f["shown"].append(summary["scanSeconds"])
            f["saved"].append(summary["seconds"])
            f["scanCpu"].append(used)
            f["scanWall"].append(wall)
        elif step == "walk":
            walks = [run("walk", root) for root in roots]
            f["walk"].append(sum(summary["seconds"] for summary, _, _ in walks))
            f["walkCpu"].append(sum(used for _, used, _ in walks))
            f["walkWall"].append(sum(wall for _, _, wall in walks))
        elif step == "sync":
            path = saved_file()
            f["bytes"].append(os.path.getsize(path))
            file_part, folder_part = sync_apart(path)
            f["syncFile"].append(file_part)
            f["syncFolder"].append(folder_part)
            f["sync"].append(file_part + folder_part)
        else:
            f[step].append(timed(dict(peers)[step]))
        # What a step left to write (a peer's output, a replaced file's
        # blocks) is written now, untimed, rather than during the next step.
        os.sync()
    walk = f["walk"][-1]
    ratios["shown"].append(f["shown"][-1] / walk - 1)
    ratios["saved"].append(f["saved"][-1] / walk - 1)
    ratios["goal"].append(f["saved"][-1] / (walk + f["sync"][-1]))
    # What the scan costs beyond the walk and the sync: the stages after the
    # walk and the encoding of the file, the part a faster scan can shrink.
    f["beyond"].append(f["saved"][-1] - walk - f["sync"][-1])
    f["saving"].append(f["saved"][-1] - f["shown"][-1])
    ratios["cpu"].append(f["scanCpu"][-1] / max(f["walkCpu"][-1], 1e-6) - 1)

def show(values):
    return f"{statistics.median(values):.3f} s ({min(values):.3f}–{max(values):.3f})"
def overhead(values):
    return f"{100 * statistics.median(values):+.1f} % (rounds {100 * min(values):+.1f} % to {100 * max(values):+.1f} %)"
med = statistics.median
print(f"{rounds} rounds; {os.cpu_count()} cores; load average {os.getloadavg()[0]:.1f} at the end")
print(f"saved file                     {med(f['bytes']) / 1e6:.1f} MB")
print(f"walk of the same root          {show(f['walk'])}")
print(f"full scan, until on show       {show(f['shown'])}   over the walk {overhead(ratios['shown'])}")
print(f"full scan, saved and synced    {show(f['saved'])}   over the walk {overhead(ratios['saved'])}")
print(f"sync of as many bytes, apart   {show(f['sync'])}   (write and sync {med(f['syncFile']) * 1000:.1f} ms,"
      f" rename and folder sync {med(f['syncFolder']) * 1000:.1f} ms)")
print(f"the save alone (saved − shown) {show(f['saving'])}")
print(f"beyond the walk and the sync   {1000 * med(f['beyond']):+.0f} ms (rounds {1000 * min(f['beyond']):+.0f} to"
      f" {1000 * max(f['beyond']):+.0f} ms): saved − walk − sync")
print(f"CPU of the walk process        {show(f['walkCpu'])}")
print(f"CPU of the scan process        {show(f['scanCpu'])}   over the walk {overhead(ratios['cpu'])}")
goal = med(ratios["goal"])
print(f"goal: scan until saved ≤ 1.05 × (walk + sync): {goal:.3f} × (rounds {min(ratios['goal']):.3f} to"
      f" {max(ratios['goal']):.3f}) — {'met' if goal <= 1.05 else 'NOT met'}")
if peers:
    print()
    print("side by side, whole processes (start and exit included):")
    print("| command | median wall time | ratio to our walk |")
    print("|---|---|---|")
    rows = [("spanwell-drive walk", f["walkWall"]), ("spanwell-drive scan (saved and synced)", f["scanWall"]),
            *[(name, f[name]) for name, _ in peers]]
    for name, values in rows:
        paired = med(values[r] / f["walkWall"][r] for r in range(rounds))
        print(f"| {name} | {med(values) * 1000:.0f} ms | {paired:.2f}x |")
PY
