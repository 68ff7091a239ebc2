#!/usr/bin/env bash
# Starts the real desktop application under Xvfb on a temporary home, as a
# person's session does, on a private session bus:
#   - with no tray: its main window is mapped, and SIGTERM (as a session sends
#     at logout) ends it cleanly;
#   - beside a tray (trayer), three times, the last time the first launch
#     with no bus address (and starting no bus) and the second on the bus:
#     closing the main window hides it, a second launch ends at once with
#     status 0 and brings the first one's window back, and SIGTERM ends the
#     first one promptly and cleanly.
#   scripts/window-check.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
spanwell=$PWD/$build/spanwell
work=$(mktemp -d /tmp/spanwell-window.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/root" "$work/run"
chmod 700 "$work/run"

# The program's half: run inside xvfb-run, with the display it made.
cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
fail() {
  echo "window-check: $*" >&2
  for log in "$WORK"/*.log; do echo "--- $log" >&2; cat "$log" >&2; done
  exit 1
}
# Tries the command "$@" (after the count) every 0.1 s, up to COUNT times.
within() {
  local tries=$1
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
mapState() { xwininfo -id "$1" 2>/dev/null | awk '/Map State:/ {print $3}'; }
viewable() { [[ $(mapState "$1") == IsViewable ]]; }
unmapped() { [[ $(mapState "$1") == IsUnMapped ]]; }
# The main window (class "spanwell", title "<screen> — Spanwell") is mapped; its id in $window.
mapped() {
  window=$(xwininfo -root -tree | awk '/\("spanwell" "Spanwell"\)/ && /— Spanwell/ {print $1; exit}')
  [[ -n "$window" ]] && viewable "$window"
}
# Sends SIGTERM to the process $1 and expects it to end within 10 s with status 0.
terminate() {
  kill -TERM "$1"
  within 100 gone "$1" || { kill -KILL "$1"; fail "$2 did not end within 10 s of SIGTERM"; }
  wait "$1"
  local status=$?
  ((status == 0)) || fail "$2 ended with status $status"
}

"$SPANWELL" >"$WORK/alone.log" 2>&1 &
pid=$!
within 300 mapped || { kill -KILL "$pid"; fail "no main window was mapped"; }
echo "window-check: mapped \"$(xwininfo -id "$window" | awk -F'"' '/xwininfo: Window id/ {print $2}')\""
terminate "$pid" "spanwell"
echo "window-check: ended cleanly"

trayer --edge top --align right --widthtype request --height 24 >"$WORK/trayer.log" 2>&1 &
tray=$!
within 100 python3 "$HELPER" has-tray || fail "the tray did not start"
# Round 3's first launch has no bus address; a dbus-launch on the PATH notes
# whether anything asked for a bus of its own to be started.
mkdir -p "$WORK/bin"
printf '#!/bin/sh\ntouch "%s"\nexit 1\n' "$WORK/bus-was-started" >"$WORK/bin/dbus-launch"
chmod +x "$WORK/bin/dbus-launch"
for round in 1 2 3; do
  if ((round < 3)); then
    DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS "$SPANWELL" >"$WORK/first$round.log" 2>&1 &
  else
    env -u DBUS_SESSION_BUS_ADDRESS PATH="$WORK/bin:$PATH" "$SPANWELL" >"$WORK/first$round.log" 2>&1 &
  fi
  first=$!
  within 300 mapped || { kill -KILL "$first"; fail "round $round: no main window was mapped"; }
  python3 "$HELPER" close "$window"
  within 50 unmapped "$window" || { kill -KILL "$first"; fail "round $round: closing the window beside a tray did not hide it"; }
  alive "$first" || fail "round $round: closing the window beside a tray ended spanwell"
  "$SPANWELL" >"$WORK/second$round.log" 2>&1 &
  second=$!
  within 100 gone "$second" || { kill -KILL "$second" "$first"; fail "round $round: a second launch did not end within 10 s"; }
  wait "$second"
  status=$?
  ((status == 0)) || { kill -KILL "$first"; fail "round $round: a second launch ended with status $status"; }
  alive "$first" || fail "round $round: the first spanwell ended"
  within 50 viewable "$window" || { kill -KILL "$first"; fail "round $round: a second launch did not bring the window back"; }
  terminate "$first" "round $round: the first spanwell"
  echo "window-check: round $round: a second launch brought the window back and ended; SIGTERM ended the first"
done
[[ ! -e "$WORK/bus-was-started" ]] || fail "the launch with no bus address asked for a bus to be started"
echo "window-check: the launch with no bus address started no bus"
kill "$tray"
SESSION
chmod +x "$work/session.sh"

env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/run" \
  SPANWELL_ROOT="$work/root" SPANWELL="$spanwell" WORK="$work" HELPER="$PWD/scripts/x11-window.py" \
  dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" "$work/session.sh"
