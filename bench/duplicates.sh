#!/usr/bin/env bash
# Compares `spanwell-drive duplicates` with fdupes, jdupes and rmlint on a
# generated data set: first that our groups equal fdupes' (as sets of paths)
# and that each group's id is the SHA-256 of its copies, then the wall time of
# each with the files in the page cache (warm), on every core and on two
# (taskset -c 0,1), and, unless --cold-runs 0, read from the disk (cold: the
# data set's pages are dropped from the cache with posix_fadvise before each
# run). The tools run in interleaved rounds, so that a change in the machine's
# load meets them all. Prints a table of medians (min–max) and ratios to ours,
# then the goal beside the fastest peer of each column.
#
#   bench/duplicates.sh [--set large|small|originals] [--dir FOLDER] [--size BYTES] [--runs N] [--cold-runs N] [--seed N] [--keep]
#
#   --set large    files of 5 MB to 200 MB up to --size bytes, about 30 % of
#                  the bytes in duplicate copies (the default)
#   --set small    2,000 files of 5 MB to 8 MB, each sharing its size with
#                  others: 1 to 3 copies of every original, and by chance
#                  files that differ from it in one byte
#   --set originals  200 files of 5 MB to 8 MB, each with 1 or 2 copies,
#                  and 60 files that each differ from one of them in one
#                  byte anywhere (mostly past both ends)
#   --dir FOLDER   where the data set is made ($TMPDIR, else /var/tmp)
#   --size BYTES   the large set's size, suffixes K M G allowed (4G)
#   --runs N       warm rounds on each core count (5)
#   --cold-runs N  cold rounds (3; 0 skips them)
#   --seed N       the data set's shape follows from it (1)
#   --keep         keep the data set (it is removed at the end otherwise)
#
# The large and small sets hold same-size files that differ only in their
# first or last byte, hard links, symbolic links to files and to a folder,
# hidden files and folders; the large set also small identical files and
# identical pairs of 4,999,999 and 5,000,000 bytes.
# Installs what it needs with apt-get (run it as root, or have the tools).
# Every tool writes only into this run's work folder (rmlint renames an
# existing output file before it writes, so no output may point elsewhere).
set -euo pipefail
cd "$(dirname "$0")/.."

SET=large
DIR=${TMPDIR:-/var/tmp}
SIZE=4G
RUNS=5
COLD_RUNS=3
SEED=1
KEEP=0
while (($#)); do
    case $1 in
        --set) SET=$2; shift 2 ;;
        --dir) DIR=$2; shift 2 ;;
        --size) SIZE=$2; shift 2 ;;
        --runs) RUNS=$2; shift 2 ;;
        --cold-runs) COLD_RUNS=$2; shift 2 ;;
        --seed) SEED=$2; shift 2 ;;
        --keep) KEEP=1; shift ;;
        *) sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
bytes=$(numfmt --from=iec "$SIZE")
case $SET in
    large) shape="large $bytes $SEED" ;;
    small) shape="small 2000 $SEED" ;;
    originals) shape="originals 200 $SEED" ;;
    *) echo "--set is large, small or originals" >&2; exit 2 ;;
esac

source bench/lib.sh
install_missing fdupes:fdupes jdupes:jdupes rmlint:rmlint python3:python3
build_drive

mkdir -p "$DIR"
DATA=$(cd "$DIR" && pwd)/spanwell-duplicates-bench-$SET
# A data set this script made holds a marker, .shape, that names the setting
# it was made with (or "partial" while it is made); only such a folder is
# ever removed.
marker=$DATA/.shape
work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
    if ((!KEEP)) && [[ -f "$marker" ]]; then rm -rf "$DATA"; fi
}
trap cleanup EXIT

if [[ "$(cat "$marker" 2>/dev/null)" != "$shape" ]]; then
    if [[ -e "$DATA" && ! -f "$marker" ]]; then
        echo "$DATA exists and was not made by this script; move it away or choose another --dir" >&2
        exit 1
    fi
    echo "generating the $SET data set in $DATA ..." >&2
    rm -rf "$DATA"
    mkdir -p "$DATA"
    echo partial >"$marker"
    python3 - "$DATA" $shape <<'EOF'
import math, os, random, sys
top, kind, target, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
rng = random.Random(seed)
folders = [top]
for i in range(12):
    parent = rng.choice(folders)
    name = f".hidden{i}" if i % 5 == 4 else f"d{i}"
    folders.append(os.path.join(parent, name))
    os.mkdir(folders[-1])
total, count = 0, 0

def place(stem):
    global count
    count += 1
    name = f".{stem}{count}" if rng.random() < 0.1 else f"{stem}{count}.bin"
    return os.path.join(rng.choice(folders), name)

def write_random(path, size):
    with open(path, "wb") as f:
        left = size
        while left:
            chunk = min(left, 8 << 20)
            f.write(os.urandom(chunk))
            left -= chunk

def copy(source, path):
    with open(source, "rb") as src, open(path, "wb") as dst:
        left = os.fstat(src.fileno()).st_size
        while left:
            left -= os.copy_file_range(src.fileno(), dst.fileno(), left)

def flip(path, offset):
    with open(path, "r+b") as f:
        f.seek(offset)
        byte = f.read(1)
        f.seek(offset)
        f.write(bytes([byte[0] ^ 0xFF]))

def extras(original, size, copies):
    """Copies of `original`, files of its size that differ from it in the
    first or the last byte, a hard link and a symbolic link, each by chance;
    returns the files and bytes added."""
    files, added = 0, 0
    for _ in range(copies):
        copy(original, place("copy"))
        files, added = files + 1, added + size
    for offset in (0, size - 1):
        if rng.random() < 0.1:
            near = place("near")
            copy(original, near)
            flip(near, offset)
            files, added = files + 1, added + size
    if rng.random() < 0.08:
        os.link(original, place("hardlink"))
        files += 1
    if rng.random() < 0.08:
        os.symlink(original, place("symlink"))
    return files, added

if kind == "large":
    # Identical pairs at the size floor and just below it, and small identical files.
    for size in (4_999_999, 5_000_000, 1_000_000, 10_000):
        first = place("edge")
        write_random(first, size)
        copy(first, place("edge"))
        total += 2 * size
    while total < target:
        size = int(math.exp(rng.uniform(math.log(5_000_000), math.log(200_000_000))))
        original = place("file")
        write_random(original, size)
        total += size
        total += extras(original, size, rng.randint(1, 3) if rng.random() < 0.25 else 0)[1]
elif kind == "originals":
    # Every original has 1 or 2 copies; a few also have a file that differs
    # from it in one byte, which only a full comparison tells apart.
    originals = []
    for _ in range(target):
        size = rng.randint(5_000_000, 8_000_000)
        original = place("file")
        write_random(original, size)
        originals.append((original, size))
        for _ in range(rng.randint(1, 2)):
            copy(original, place("copy"))
    for original, size in rng.sample(originals, 60):
        near = place("near")
        copy(original, near)
        flip(near, rng.randrange(size))
else:
    # Every original has 1 to 3 copies: every file is read.
    files = 0
    while files < target:
        size = rng.randint(5_000_000, 8_000_000)
        original = place("file")
        write_random(original, size)
        files += 1 + extras(original, size, rng.randint(1, 3))[0]
os.symlink(folders[1], os.path.join(folders[-1], "folder-link"))
EOF
    echo "$shape" >"$marker"
    sync
fi

# Same groups as fdupes (-H: hard links are compared; symbolic links are
# skipped; a group made only of the links of one file frees nothing and is
# left out of fdupes' list, as ours leaves it out), and ids that are the
# SHA-256 of the copies.
"$drive" duplicates --roots "$DATA" --json >"$work/ours.json"
fdupes -r -H -G 5000000 -q "$DATA" >"$work/fdupes.txt"
jdupes -r -H -X size+=:5000000 -q "$DATA" >"$work/jdupes.txt" || true
rmlint -T df -s 5000000 -r -F -o fdupes:"$work/rmlint.txt" "$DATA" >/dev/null
python3 - "$work" <<'EOF'
import hashlib, json, os, sys
work = sys.argv[1]
found = json.load(open(f"{work}/ours.json"))["groups"]
ours = {frozenset(c["path"] for c in g["copies"]) for g in found}
for g in found:
    sha = hashlib.sha256()
    with open(g["copies"][-1]["path"], "rb") as f:
        while block := f.read(1 << 20):
            sha.update(block)
    if sha.hexdigest() != g["id"]:
        print(f"group {g['name']}: id {g['id']}, but its copies' SHA-256 is {sha.hexdigest()}", file=sys.stderr)
        sys.exit(1)
print("every id is its copies' SHA-256", file=sys.stderr)

def blocks(name):
    groups, current = set(), []
    for line in open(f"{work}/{name}.txt").read().splitlines() + [""]:
        if line.strip():
            current.append(line)
        elif current:
            groups.add(frozenset(current))
            current = []
    return groups

copies = sum(len(g) for g in ours)
print(f"ours: {len(ours)} groups, {copies} copies", file=sys.stderr)
def files(group):
    return {(s.st_dev, s.st_ino) for s in map(os.stat, group)}

fdupes = {g for g in blocks("fdupes") if len(files(g)) > 1}
if ours != fdupes:
    print("groups differ from fdupes:", file=sys.stderr)
    for g in ours - fdupes: print("  only ours:", sorted(g), file=sys.stderr)
    for g in fdupes - ours: print("  only fdupes:", sorted(g), file=sys.stderr)
    sys.exit(1)
print("same groups as fdupes", file=sys.stderr)
for other in ("jdupes", "rmlint"):
    same = {g for g in blocks(other) if len(files(g)) > 1} == ours
    print(f"{other}: {'same groups' if same else 'other groups'}", file=sys.stderr)
EOF

# Each tool once per round, in an order that changes from round to round so
# that each runs behind every other one equally often (bench/turns.py); a
# tool's standard output is discarded, and none names an output file outside
# the work folder.
python3 - "$work" "$DATA" "$drive" "$RUNS" "$COLD_RUNS" <<'EOF'
import os, statistics, subprocess, sys, time
sys.path.insert(0, "bench")
from turns import order
work, data, drive, runs, coldRuns = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
tools = [
    ("spanwell-drive duplicates", [drive, "duplicates", "--roots", data, "--json"]),
    ("fdupes -r -H", ["fdupes", "-r", "-H", "-G", "5000000", "-q", data]),
    ("jdupes -r -H", ["jdupes", "-r", "-H", "-X", "size+=:5000000", "-q", data]),
    ("rmlint -T df", ["rmlint", "-T", "df", "-s", "5000000", "-r", "-F", "-o", f"fdupes:{work}/rmlint-timed.txt", data]),
]
twoCores = ["taskset", "-c", "0,1"]

def evict():
    # Drops the data set's pages from the page cache with advice on files
    # opened for reading, which writes nothing.
    for folder, _, names in os.walk(data):
        for name in names:
            try:
                fd = os.open(os.path.join(folder, name), os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
            except OSError:
                continue
            try:
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
            finally:
                os.close(fd)

def timed(argv):
    started = time.monotonic()
    subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - started

# Each column: its title, the command prefix, cold or warm, the rounds, and
# how many times as fast as the fastest peer ours is meant to be (or None).
columns = [("warm, all cores", [], False, runs, 2.0), ("warm, 2 cores", twoCores, False, runs, 1.7)]
if coldRuns > 0:
    columns.append(("cold, all cores", [], True, coldRuns, None))
results = []
for title, prefix, cold, count, goal in columns:
    times = [[] for _ in tools]
    if not cold:
        for _, argv in tools:
            timed(prefix + argv)  # warms the cache
    for round in range(count):
        for i in order(len(tools), round):
            if cold:
                evict()
            times[i].append(timed(prefix + tools[i][1]))
        print(f"{title}: round {round + 1} of {count}", file=sys.stderr)
    results.append((title, times, goal))

files, total = 0, 0
for folder, _, entries in os.walk(data):
    for name in entries:
        path = os.path.join(folder, name)
        if not os.path.islink(path) and path != os.path.join(data, ".shape"):
            files += 1
            total += os.lstat(path).st_size
print(f"data set: {files} files, {total / 1e9:.2f} GB; {os.cpu_count()} cores; load average {os.getloadavg()[0]:.1f} at the end")
print("medians (min–max) of interleaved rounds")
print()
header = "| tool |" + "".join(f" {title} | ratio to ours |" for title, _, _ in results)
print(header)
print("|" + "---|" * (header.count("|") - 1))
for i, (name, _) in enumerate(tools):
    row = f"| {name} |"
    for _, times, _ in results:
        median, ours = statistics.median(times[i]), statistics.median(times[0])
        row += f" {median:.2f} s ({min(times[i]):.2f}–{max(times[i]):.2f}) | {median / ours:.2f}x |"
    print(row)

# The goal beside the fastest peer of each column.
print()
print("goal: ours at least 2x as fast as the fastest peer on all cores, at least 1.7x on two (warm)")
print()
print("| column | ours | fastest peer | its time | ours against it | goal | met |")
print("|---|---|---|---|---|---|---|")
for title, times, goal in results:
    ours = statistics.median(times[0])
    fastest = min(range(1, len(tools)), key=lambda i: statistics.median(times[i]))
    peer = statistics.median(times[fastest])
    met = "—" if goal is None else ("yes" if peer / ours >= goal else "no")
    print(f"| {title} | {ours:.2f} s | {tools[fastest][0]} | {peer:.2f} s | {peer / ours:.2f}x |"
          f" {'—' if goal is None else f'{goal}x'} | {met} |")
EOF
