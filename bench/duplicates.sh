#!/usr/bin/env bash
# Compares `spanwell-drive duplicates` with fdupes, jdupes and rmlint on a
# generated data set: first that our groups equal fdupes' (as sets of paths),
# then the wall time of each with the files in the page cache (warm) and, when
# we are root and may drop the caches, read from the disk (cold). Prints a
# table of means and ratios to ours.
#
#   bench/duplicates.sh [--dir FOLDER] [--size BYTES] [--runs N] [--cold-runs N] [--seed N] [--keep]
#
#   --dir FOLDER   where the data set is made ($TMPDIR, else /var/tmp)
#   --size BYTES   its size, suffixes K M G allowed (4G)
#   --runs N       timed warm runs of each tool (5)
#   --cold-runs N  timed cold runs of each tool (3; 0 skips them)
#   --seed N       the data set's shape follows from it (1)
#   --keep         keep the data set (it is removed at the end otherwise)
#
# The data set: files of 5 MB to 200 MB, about 30 % of the bytes in duplicate
# copies, same-size files that differ only in their first or last byte, hard
# links, symbolic links to files and to a folder, hidden files and folders,
# small identical files, and identical pairs of 4,999,999 and 5,000,000 bytes.
# Installs what it needs with apt-get (run it as root, or have the tools).
set -euo pipefail
cd "$(dirname "$0")/.."

DIR=${TMPDIR:-/var/tmp}
SIZE=4G
RUNS=5
COLD_RUNS=3
SEED=1
KEEP=0
while (($#)); do
    case $1 in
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

source bench/lib.sh
install_missing fdupes:fdupes jdupes:jdupes rmlint:rmlint hyperfine:hyperfine python3:python3
build_drive

mkdir -p "$DIR"
DATA=$(cd "$DIR" && pwd)/spanwell-duplicates-bench
work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
    ((KEEP)) || rm -rf "$DATA" "$DATA.shape"
}
trap cleanup EXIT

shape="$bytes $SEED"
if [[ "$(cat "$DATA.shape" 2>/dev/null)" != "$shape" || ! -d "$DATA" ]]; then
    echo "generating $SIZE of files in $DATA ..." >&2
    rm -rf "$DATA"
    mkdir -p "$DATA"
    python3 - "$DATA" "$bytes" "$SEED" <<'EOF'
import math, os, random, sys
top, target, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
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
    if rng.random() < 0.25:
        for _ in range(rng.randint(1, 3)):
            copy(original, place("copy"))
            total += size
    for offset in (0, size - 1):
        if rng.random() < 0.1:
            near = place("near")
            copy(original, near)
            flip(near, offset)
            total += size
    if rng.random() < 0.08:
        os.link(original, place("hardlink"))
    if rng.random() < 0.08:
        os.symlink(original, place("symlink"))
os.symlink(folders[1], os.path.join(folders[-1], "folder-link"))
EOF
    echo "$shape" >"$DATA.shape"
    sync
fi

# Same groups as fdupes (-H: hard links are copies; symbolic links are skipped).
"$drive" duplicates --roots "$DATA" --json >"$work/ours.json"
fdupes -r -H -G 5000000 -q "$DATA" >"$work/fdupes.txt"
jdupes -r -H -X size+=:5000000 -q "$DATA" >"$work/jdupes.txt" || true
rmlint -T df -s 5000000 -r -F -o fdupes:"$work/rmlint.txt" "$DATA" >/dev/null
python3 - "$work" <<'EOF'
import json, sys
work = sys.argv[1]
ours = {frozenset(c["path"] for c in g["copies"]) for g in json.load(open(f"{work}/ours.json"))["groups"]}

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
fdupes = blocks("fdupes")
if ours != fdupes:
    print("groups differ from fdupes:", file=sys.stderr)
    for g in ours - fdupes: print("  only ours:", sorted(g), file=sys.stderr)
    for g in fdupes - ours: print("  only fdupes:", sorted(g), file=sys.stderr)
    sys.exit(1)
print("same groups as fdupes", file=sys.stderr)
for other in ("jdupes", "rmlint"):
    print(f"{other}: {'same groups' if blocks(other) == ours else 'other groups'}", file=sys.stderr)
EOF

names=("spanwell-drive duplicates" "fdupes -r -H" "jdupes -r -H" "rmlint -T df")
commands=("$drive duplicates --roots $DATA --json"
          "fdupes -r -H -G 5000000 -q $DATA"
          "jdupes -r -H -X size+=:5000000 -q $DATA"
          "rmlint -T df -s 5000000 -r -F -o fdupes:/dev/null $DATA")

hyperfine -N -i --warmup 1 --runs "$RUNS" --export-json "$work/warm.json" "${commands[@]}" >&2

cold=0
if ((COLD_RUNS > 0)) && [[ $(id -u) == 0 ]] && (sync; echo 3 >/proc/sys/vm/drop_caches) 2>/dev/null; then
    hyperfine -i --runs "$COLD_RUNS" --prepare 'sync; echo 3 > /proc/sys/vm/drop_caches' \
        --export-json "$work/cold.json" "${commands[@]}" >&2
    cold=1
fi

python3 - "$work" "$DATA" "$cold" "${names[@]}" <<'EOF'
import json, os, sys
work, data, cold, names = sys.argv[1], sys.argv[2], sys.argv[3] == "1", sys.argv[4:]
files, total = 0, 0
for folder, _, entries in os.walk(data):
    for name in entries:
        status = os.lstat(os.path.join(folder, name))
        if not os.path.islink(os.path.join(folder, name)):
            files += 1
            total += status.st_size
def load(name):
    return [(r["mean"], r["stddev"] or 0) for r in json.load(open(f"{work}/{name}.json"))["results"]]
warm = load("warm")
colds = load("cold") if cold else None
print(f"data set: {files} files, {total / 1e9:.2f} GB; {os.cpu_count()} cores")
print()
header = "| tool | warm cache | ratio to ours |" + (" cold cache | ratio to ours |" if cold else "")
print(header)
print("|" + "---|" * (header.count("|") - 1))
for i, name in enumerate(names):
    row = f"| {name} | {warm[i][0]:.2f} s ± {warm[i][1]:.2f} | {warm[i][0] / warm[0][0]:.2f}x |"
    if cold:
        row += f" {colds[i][0]:.2f} s ± {colds[i][1]:.2f} | {colds[i][0] / colds[0][0]:.2f}x |"
    print(row)
EOF
