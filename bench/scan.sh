#!/usr/bin/env bash
# Times a full scan (walk, categories, catalogue, applications, login items,
# snapshots, volumes, Trash and the save) against walking the same roots
# alone, to show what the stages after the walk cost. Three figures:
#   on show   until the scan's result is ready, which is when the store shows
#             it (the store saves it afterwards, in the background);
#   saved     until the result is also saved: written and synced to disk;
#   CPU       the processor time (user and system, every thread) of the whole
#             scan process against that of the walk processes.
#   bench/scan.sh [ROUNDS]
# The roots are the current layout's scan roots that exist. Each round runs
# `spanwell-drive scan` once and `spanwell-drive walk` once per root, one after
# the other (in turns which first), so that both meet the same load; the
# figures are medians over the rounds (min–max), and each overhead is the
# median of the rounds' own ratios.
# Both are compared by the time each process reports for its work (the
# "seconds" of --json): the walks would otherwise pay one process start per
# root against the scan's one. The saved scan and the settings go to a
# temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
source bench/lib.sh
install_missing python3:python3
build_drive
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

XDG_DATA_HOME=$data XDG_CONFIG_HOME=$data python3 - "$drive" "$rounds" <<'PY'
import json, os, resource, statistics, subprocess, sys, time
drive, rounds = sys.argv[1], int(sys.argv[2])

def cpu():
    used = resource.getrusage(resource.RUSAGE_CHILDREN)
    return used.ru_utime + used.ru_stime

def run(*args):
    started = cpu()
    out = subprocess.run([drive, *args, "--json"], capture_output=True, text=True, check=True).stdout
    return json.loads(out), cpu() - started

# The roots the scan walks, read from its own summary (this run also warms the caches).
roots = [r["id"] for r in run("scan")[0]["roots"]]
print("roots:", " ".join(roots))
shown, spent, walk, shownRatios, spentRatios = [], [], [], [], []
scanCpu, walkCpu, cpuRatios = [], [], []
for round in range(rounds):
    # Every other round the walks go first, so that neither side always
    # meets the caches or the load the other one left.
    for step in ("scan", "walk") if round % 2 == 0 else ("walk", "scan"):
        if step == "scan":
            summary, used = run("scan")
            shown.append(summary["scanSeconds"])
            spent.append(summary["seconds"])
            scanCpu.append(used)
        else:
            walks = [run("walk", root) for root in roots]
            walk.append(sum(summary["seconds"] for summary, _ in walks))
            walkCpu.append(sum(used for _, used in walks))
    shownRatios.append(shown[-1] / walk[-1] - 1)
    spentRatios.append(spent[-1] / walk[-1] - 1)
    cpuRatios.append(scanCpu[-1] / max(walkCpu[-1], 1e-6) - 1)

def show(values):
    return f"{statistics.median(values):.3f} s ({min(values):.3f}–{max(values):.3f})"
def overhead(ratios):
    return f"{100 * statistics.median(ratios):+.1f} % (rounds {100 * min(ratios):+.1f} % to {100 * max(ratios):+.1f} %)"
print(f"{rounds} rounds; {os.cpu_count()} cores; load average {os.getloadavg()[0]:.1f} at the end")
print(f"walk of the same roots       {show(walk)}")
print(f"full scan, until on show     {show(shown)}   over the walk {overhead(shownRatios)}")
print(f"full scan, saved and synced  {show(spent)}   over the walk {overhead(spentRatios)}")
print(f"CPU of the walk processes    {show(walkCpu)}")
print(f"CPU of the scan process      {show(scanCpu)}   over the walk {overhead(cpuRatios)}")
PY
