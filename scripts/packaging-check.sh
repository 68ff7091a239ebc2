#!/usr/bin/env bash
# Configures the project as a distribution's package build does, each time in
# a fresh temporary build folder, and checks that:
#   - without the tests (-DBUILD_TESTING=OFF) nothing asks for a test
#     framework: GoogleTest, Qt Test and Python are hidden, and the build has
#     no test, benchmark or fuzz target;
#   - without the window (-DSPANWELL_UI=OFF, Qt hidden) spanwell-drive builds
#     and installs with its manual page, and nothing of the window installs;
#   - a Qt module the window needs that is missing stops the configuration
#     with a message naming it and -DSPANWELL_UI=OFF.
#   scripts/packaging-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
# The folders sit beside `build`, at the same depth, so that a compiler cache
# finds the release build's objects (the engine's flags are the same).
top=$PWD/build-packaging
rm -rf "$top" "$top"-*
mkdir -p "$top"
trap 'rm -rf "$top" "$top"-*' EXIT
export CCACHE_BASEDIR=$PWD

fail() {
  echo "packaging-check: $*" >&2
  exit 1
}

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli)
if command -v ccache >/dev/null; then
  common+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# Configures into $top-NAME with the arguments given; its output goes to
# $top/NAME.log. Returns cmake's status.
configure() {
  local name=$1
  shift
  cmake -S . -B "$top-$name" "${common[@]}" "$@" >"$top/$name.log" 2>&1
}

# 1. No tests: no test framework is looked for.
configure no-tests -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON || {
  cat "$top/no-tests.log" >&2
  fail "configuring with -DBUILD_TESTING=OFF and no test framework failed"
}
tests=$(ctest --test-dir "$top-no-tests" -N | sed -n 's/^Total Tests: //p')
[[ "$tests" == 0 ]] || fail "-DBUILD_TESTING=OFF still defines $tests tests"
programs=$(ninja -C "$top-no-tests" -t targets all | sed -n 's/^\([^:]*\): CXX_EXECUTABLE_LINKER.*/\1/p' | sort)
for program in spanwell spanwell-drive; do
  grep -qx "$program" <<<"$programs" || fail "-DBUILD_TESTING=OFF does not build $program"
done
if extra=$(grep -E '^(bench/|tests/)|(_tests|_bench|_fuzz)$' <<<"$programs"); then
  fail "-DBUILD_TESTING=OFF still builds: ${extra//$'\n'/ }"
fi

# 2. No window: spanwell-drive and its manual page, without Qt.
configure no-ui -DSPANWELL_UI=OFF -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON || {
  cat "$top/no-ui.log" >&2
  fail "configuring with -DSPANWELL_UI=OFF -DBUILD_TESTING=OFF failed"
}
cmake --build "$top-no-ui" --target spanwell-drive >"$top/no-ui-build.log" 2>&1 || {
  cat "$top/no-ui-build.log" >&2
  fail "building spanwell-drive with -DSPANWELL_UI=OFF failed"
}
prefix=$top/prefix
cmake --install "$top-no-ui" --prefix "$prefix" >/dev/null
[[ -x "$prefix/bin/spanwell-drive" ]] || fail "-DSPANWELL_UI=OFF installs no bin/spanwell-drive"
head -n 1 "$prefix/share/man/man1/spanwell-drive.1" 2>/dev/null | grep -q '^\.TH ' ||
  fail "-DSPANWELL_UI=OFF installs no share/man/man1/spanwell-drive.1"
"$prefix/bin/spanwell-drive" help >/dev/null || fail "the installed spanwell-drive does not run"
installed=$(cd "$prefix" && find . -type f | sort)
[[ "$installed" == $'./bin/spanwell-drive\n./share/man/man1/spanwell-drive.1' ]] ||
  fail "-DSPANWELL_UI=OFF installs more than spanwell-drive and its manual page:"$'\n'"$installed"

# 3. The window asked for with a Qt module missing: a clear stop.
for module in Svg Widgets; do
  if configure "no-qt-$module" -DBUILD_TESTING=OFF "-DCMAKE_DISABLE_FIND_PACKAGE_Qt6$module=ON"; then
    fail "configuring without Qt6$module succeeded (the window would not be built)"
  fi
  said=$(tr -s ' \n' '  ' <"$top/no-qt-$module.log")
  [[ "$said" == *"not found: Qt6$module "* && "$said" == *"-DSPANWELL_UI=OFF"* ]] || {
    cat "$top/no-qt-$module.log" >&2
    fail "configuring without Qt6$module did not name the module and -DSPANWELL_UI=OFF"
  }
done
echo "packaging-check: builds without tests and without the window configure, the driver installs alone," \
  "a missing Qt module stops the configuration"
