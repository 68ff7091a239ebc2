#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the engine tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer (with clang, which
# also builds the fuzz targets and gives each a short run), and the tests of
# the engine's threads under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
# The compiler cache, where there is one.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the checkout are cached relative to it, wherever it is cloned.
  export CCACHE_BASEDIR=$PWD
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

# The real desktop application under Xvfb: it maps its window and ends
# cleanly; beside a tray, a second launch brings its window back and ends.
bash scripts/window-check.sh build
# What a distribution installs: the desktop entry, the metadata, the manual pages.
bash scripts/desktop-check.sh build
# What a distribution's package build configures: without the tests, without
# the window (the driver installs alone), and with a Qt module missing.
bash scripts/packaging-check.sh

# The pictures of the desktop application's states, for a person to look at.
shots=$(mktemp -d /tmp/spanwell-shots.XXXXXX)
QT_QPA_PLATFORM=offscreen build/spanwell-shots --out "$shots" > /dev/null
echo "spanwell-shots: pictures in $shots"

# Every benchmark once at a tiny size, on the build above: one that no
# longer runs fails here.
bash scripts/bench-check.sh

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSPANWELL_SANITIZE=ON -DSPANWELL_FUZZ=ON "${launcher[@]}"
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs")

# The tests of the work the engine shares between threads (the walk, the
# refresh, the full scan, files with several links, saved-scan coding and
# duplicate hashing) under ThreadSanitizer: any data race it reports fails
# the step. Only the engine and its tests are built.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSPANWELL_TSAN=ON -DSPANWELL_UI=OFF "${launcher[@]}"
cmake --build build-tsan -j "$jobs" --target spanwell_tests
threaded='^(SharedWalk|WalkEdgeCases|WalkMounts|WalkCounters|IncrementalRefresh|FileScannerRefresh|FileScannerScan'
threaded+='|FullScan|HardLinkCount|HardLinkRecord|SnapshotCoding|SizeGroupHasher|DuplicateFinderTest|SmallStack|ChildProcesses|MemoryFootprint'
threaded+='|WorkShare|WalkResultMerge|WorkerThreads|EarlyWork|ThreadCrew|HelperThreads|AtomicFileTest|MappedFile|BinaryPlistWriter|SnapshotStore|RefreshDriving\.ThePrefetched)\.?'
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 exitcode=66" \
  ctest --output-on-failure -j "$jobs" -R "$threaded")
