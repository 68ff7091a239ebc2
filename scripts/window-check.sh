#!/usr/bin/env bash
# Starts the real desktop application under Xvfb on a temporary home, waits
# until its main window is mapped, then ends it with SIGTERM (as a session
# does at logout) and expects a clean exit.
#   scripts/window-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
spanwell=$PWD/$build/spanwell
work=$(mktemp -d /tmp/spanwell-window.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root"

# The program's half: run inside xvfb-run, with the display it made.
cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
"$SPANWELL" >"$WORK/spanwell.log" 2>&1 &
pid=$!
mapped=""
for _ in $(seq 1 150); do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  # The main window: class "spanwell", title "<screen> — Spanwell".
  id=$(xwininfo -root -tree | awk '/\("spanwell" "Spanwell"\)/ && /— Spanwell/ {print $1; exit}')
  if [[ -n "$id" ]] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
    mapped=$(xwininfo -id "$id" | awk -F'"' '/xwininfo: Window id/ {print $2}')
    break
  fi
  sleep 0.2
done
if [[ -z "$mapped" ]]; then
  echo "window-check: no main window was mapped" >&2
  kill -KILL "$pid" 2>/dev/null
  cat "$WORK/spanwell.log" >&2
  exit 1
fi
echo "window-check: mapped \"$mapped\""
kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "window-check: spanwell did not end within 10 s of SIGTERM" >&2
  kill -KILL "$pid"
  exit 1
fi
wait "$pid"
status=$?
if ((status != 0)); then
  echo "window-check: spanwell ended with status $status" >&2
  cat "$WORK/spanwell.log" >&2
  exit 1
fi
echo "window-check: ended cleanly"
SESSION
chmod +x "$work/session.sh"

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" SPANWELL_ROOT="$work/root" SPANWELL="$spanwell" WORK="$work" \
  xvfb-run -a -s "-screen 0 1600x1000x24" "$work/session.sh"
