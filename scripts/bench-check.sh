#!/usr/bin/env bash
# Runs every benchmark once at a tiny size, through its own settings, so that
# one that no longer runs fails here; the figures they print are for people
# and are not checked. Then checks that the benchmarks clean up after
# themselves and never remove a folder they did not make.
#
#   scripts/bench-check.sh
#
# The benchmarks build what they need in the release build folder `build`
# (nothing, once scripts/test.sh has built it) and install the tools they
# compare with. Everything they write goes into one temporary folder
# ($TMPDIR for each of them), removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/lib.sh
# Built first, with this machine's environment (and so its compiler cache).
build_targets spanwell-drive snapshot_bench store_launch_bench display_texts_bench shell_bench browse_bench sha_lanes_bench

top=$(mktemp -d "${TMPDIR:-/tmp}/spanwell-bench-check.XXXXXX")
pid=
finish() {
    [[ -z "$pid" ]] || kill -KILL "$pid" 2>/dev/null || true
    rm -rf "$top"
}
trap finish EXIT
export TMPDIR=$top/tmp
mkdir "$TMPDIR"
# Nothing of this machine's own settings, saved scan or home folder.
export HOME=$top/home XDG_CONFIG_HOME=$top/home/.config XDG_DATA_HOME=$top/home/.local/share
export XDG_CACHE_HOME=$top/home/.cache XDG_RUNTIME_DIR=$top/runtime QT_QPA_PLATFORM=offscreen
unset SPANWELL_ROOT SPANWELL_LAYOUT
mkdir -p "$HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

fail() {
    echo "bench-check: $*" >&2
    exit 1
}

# Runs a benchmark with its output indented; it fails the check when it
# fails, or when it leaves anything in $TMPDIR.
run() {
    local name=$1 start=$SECONDS
    shift
    echo "== $name"
    if ! "$@" 2>&1 | sed 's/^/   /'; then
        fail "$name failed"
    fi
    if [[ -n "$(ls -A "$TMPDIR")" ]]; then
        fail "$name left behind in its temporary folder: $(ls -A "$TMPDIR" | tr '\n' ' ')"
    fi
    echo "   ($((SECONDS - start)) s)"
}

started=$SECONDS

run "bench/turns.py" python3 bench/turns.py
run "bench/snapshot" bench/snapshot 2000 1
run "bench/store_launch.sh" bench/store_launch.sh 2000 1
run "bench/shell.sh" bench/shell.sh 5000 1
run "browse_bench" build/bench/browse_bench 60000 1
run "bench/display_texts" bench/display_texts 200
run "sha_lanes_bench" build/bench/sha_lanes_bench 1 1
run "bench/walk.sh" env FOLDERS=40 FILES=200 RUNS=2 TREE="$top/walk-tree" bench/walk.sh
# The scan's roots: a small home folder and system root of its own.
mkdir -p "$top/scan/home/Documents" "$top/scan/root/usr/share/applications" "$top/scan/root/var/log"
echo notes >"$top/scan/home/Documents/notes.txt"
echo log >"$top/scan/root/var/log/syslog"
run "bench/scan.sh" env TREE= HOME="$top/scan/home" SPANWELL_ROOT="$top/scan/root" bench/scan.sh 1
mkdir "$top/duplicates"
run "bench/duplicates.sh" bench/duplicates.sh --size 1M --runs 1 --cold-runs 0 --dir "$top/duplicates"
[[ -z "$(ls -A "$top/duplicates")" ]] || fail "bench/duplicates.sh kept its data set"
run "bench/empty-trash.sh" env ITEMS=100 RUNS=2 bench/empty-trash.sh
benchmarks=$((SECONDS - started))

echo "== the benchmarks' own files"
# Waits until the command given succeeds, or fails the check with the text
# given after two minutes (which only a broken benchmark takes).
wait_until() {
    local text=$1 i
    shift
    for ((i = 0; i < 1200; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    fail "$text"
}
has_file() { compgen -G "$1/spanwell-snapshot-bench-*/snapshot.plist" >/dev/null || ! kill -0 "$2" 2>/dev/null; }
has_ended() { ! kill -0 "$1" 2>/dev/null; }
# snapshot_bench writes in $TMPDIR and removes its file when it is ended by
# a signal: it is started on a scan too large to finish here, and ended once
# its file is there.
# Job control on: a background job would otherwise start with SIGINT ignored.
set -m
for signal in TERM INT HUP; do
    folder=$TMPDIR/$signal
    mkdir "$folder"
    TMPDIR=$folder build/bench/snapshot_bench 200000 1000000 >/dev/null &
    pid=$!
    wait_until "snapshot_bench wrote no file in \$TMPDIR" has_file "$folder" "$pid"
    has_ended "$pid" && fail "snapshot_bench ended before it was signalled"
    kill "-$signal" "$pid"
    wait_until "snapshot_bench went on after SIG$signal" has_ended "$pid"
    status=0
    wait "$pid" || status=$?
    pid=
    ((status == 128 + $(kill -l "$signal"))) || fail "snapshot_bench ended with $status on SIG$signal"
    [[ -z "$(ls -A "$folder")" ]] || fail "snapshot_bench left on SIG$signal: $(ls -A "$folder")"
    rmdir "$folder"
done
set +m
echo "   snapshot_bench removes its file on SIGTERM, SIGINT and SIGHUP"

# A data set folder that bench/duplicates.sh did not make is refused, and
# stays as it was.
foreign=$top/foreign/spanwell-duplicates-bench-large
mkdir -p "$foreign"
echo mine >"$foreign/keep-me"
if bench/duplicates.sh --size 1M --runs 1 --cold-runs 0 --dir "$top/foreign" >/dev/null 2>&1; then
    fail "bench/duplicates.sh used a folder it did not make"
fi
[[ "$(cat "$foreign/keep-me" 2>/dev/null)" == mine ]] || fail "bench/duplicates.sh removed a folder it did not make"
echo "   bench/duplicates.sh leaves a folder it did not make alone"

echo "bench-check: every benchmark ran at a tiny size (${benchmarks} s)"
