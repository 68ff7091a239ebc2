#!/usr/bin/env bash
# Installs the build into a temporary prefix, as a distribution's package
# does, and checks what the desktop reads there: the desktop entry
# (desktop-file-validate prints nothing), the AppStream metadata (accepted by
# appstreamcli, without the network) and the manual pages (man warns of
# nothing).
#   scripts/desktop-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d /tmp/spanwell-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null

entries=("$prefix"/share/applications/*.desktop)
metadata=("$prefix"/share/metainfo/*.metainfo.xml)
pages=("$prefix"/share/man/man1/*.1)
((${#entries[@]} == 1 && ${#metadata[@]} == 1 && ${#pages[@]} == 2)) || {
  echo "desktop-check: expected one desktop entry, one metadata file and two manual pages" >&2
  exit 1
}

said=$(desktop-file-validate "${entries[0]}" 2>&1) || true
if [[ -n "$said" ]]; then
  echo "desktop-check: desktop-file-validate ${entries[0]##*/}:" >&2
  echo "$said" >&2
  exit 1
fi

appstreamcli validate --no-net --pedantic "${metadata[0]}" >/dev/null || {
  appstreamcli validate --no-net --pedantic "${metadata[0]}" >&2
  exit 1
}

for page in "${pages[@]}"; do
  said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [[ -n "$said" ]]; then
    echo "desktop-check: man ${page##*/}:" >&2
    echo "$said" >&2
    exit 1
  fi
done
echo "desktop-check: ${entries[0]##*/}, ${metadata[0]##*/} and ${#pages[@]} manual pages are valid as installed"
