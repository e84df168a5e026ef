#!/usr/bin/env bash
# Starts a program under a private X server (Xvfb) and saves a PNG of its
# window: the program takes the picture itself when TAVREL_SCREENSHOT names a
# file (the Tavrel client does), then ends.
#
#   scripts/screenshot.sh [-o FILE.png] [-t TAB] [PROGRAM [ARGUMENTS ...]]
#
#   -o FILE.png   where the picture goes (default build/screenshots/NAME[-TAB].png)
#   -t TAB        what the client shows first: a tab by its index or its caption
#                 ("Event Log"); "Status:task_1" also opens that node of the
#                 status tree, "Task Editor:task_1" loads that task into the
#                 editor as Clone does; "Preferences" pictures that dialog
#   PROGRAM       default build/bin/Tavrel
#
# The program runs in $TAVREL_HOME when that is set, else in a new empty
# program folder, so that no settings of a real installation are touched.
# A client that stops at a message or a dialog before its window is up ends
# at once and says which; any program that shows no picture within
# $SCREENSHOT_TIMEOUT seconds (default 120) is ended. The X server, its
# authority file and the scratch folder go with the script, however it ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

out="" tab=""
while getopts "o:t:h" opt; do
  case "$opt" in
    o) out=$OPTARG ;;
    t) tab=$OPTARG ;;
    *) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

program=${1:-$root/build/bin/Tavrel}
[ $# -gt 0 ] && shift
if [ ! -x "$program" ]; then
  echo "screenshot: no program at $program (build first: scripts/build.sh)" >&2
  exit 2
fi
for tool in Xvfb xauth mcookie; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "screenshot: $tool not found (scripts/install-deps.sh installs xvfb and xauth)" >&2
    exit 2
  fi
done
limit=${SCREENSHOT_TIMEOUT:-120}
case "$limit" in ''|*[!0-9]*|0) echo "screenshot: SCREENSHOT_TIMEOUT must be a number of seconds" >&2; exit 2 ;; esac

if [ -z "$out" ]; then
  name=$(basename "$program")
  [ -n "$tab" ] && name="$name-$(echo "$tab" | tr -cs 'A-Za-z0-9' '-' | sed 's/-$//' | tr 'A-Z' 'a-z')"
  out="$root/build/screenshots/$name.png"
fi
mkdir -p "$(dirname "$out")"
out="$(cd "$(dirname "$out")" && pwd)/$(basename "$out")"
rm -f "$out"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-screenshot.XXXXXX")
xvfb_pid="" program_pid="" display_number=""
# Every step runs whatever the one before it answered: a killed process's
# "wait" fails, and under set -e that would end the clean-up there.
cleanup() {
  trap - EXIT INT TERM HUP
  set +e
  if [ -n "$program_pid" ]; then kill "$program_pid" 2>/dev/null; wait "$program_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  # An X server ended before it could take them away leaves its lock and
  # socket; only ours are removed (the lock names its process).
  if [ -n "$display_number" ] && [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$display_number-lock")" = "$xvfb_pid" ]; then
    rm -f "/tmp/.X$display_number-lock" "/tmp/.X11-unix/X$display_number"
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

new_home=
if [ -z "${TAVREL_HOME:-}" ]; then
  export TAVREL_HOME=$scratch/home
  new_home=yes
fi
mkdir -p "$TAVREL_HOME" "$scratch/xdg"
# Before the program runs: a client writes its defaults there at once.
no_settings=
[ -e "$TAVREL_HOME/registry.hive" ] || no_settings=yes
chmod 700 "$scratch/xdg"

# A display of our own, reached only with the cookie in our authority file:
# the first number that no server holds (another one may take it meanwhile,
# then the next is tried).
auth=$scratch/Xauthority
display=
for n in $(seq 99 199); do
  [ -e "/tmp/.X$n-lock" ] && continue
  : >"$auth"
  xauth -q -f "$auth" add ":$n" . "$(mcookie)"
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -auth "$auth" >"$scratch/xvfb.out" 2>&1 &
  xvfb_pid=$! display_number=$n
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    display=:$n
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid= display_number=
done
if [ -z "$display" ]; then
  echo "screenshot: no X server could be started:" >&2
  cat "$scratch/xvfb.out" >&2
  exit 1
fi

# In the background, so that a signal to this script ends it at once.
env -u WAYLAND_DISPLAY DISPLAY="$display" XAUTHORITY="$auth" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$scratch/xdg" \
    TAVREL_SCREENSHOT="$out" TAVREL_SCREENSHOT_TAB="$tab" \
    timeout "$limit" "$program" "$@" >"$scratch/program.out" 2>&1 &
program_pid=$!
status=0
wait "$program_pid" || status=$?
program_pid=

if [ "$status" -eq 0 ] && [ -s "$out" ]; then
  echo "$out"
  exit 0
fi
# The program's own words first: a client says where it stopped.
cat "$scratch/program.out" >&2
if [ "$status" -eq 124 ]; then
  echo "screenshot: $program showed no picture within $limit seconds and was ended" >&2
else
  echo "screenshot: $program ended with status $status and no picture at $out" >&2
fi
if [ -n "$new_home" ]; then
  echo "screenshot: it ran in a new, empty program folder (no settings, no task database): set TAVREL_HOME to a prepared one (./run.sh makes tavrel-home)" >&2
elif [ -n "$no_settings" ]; then
  echo "screenshot: the program folder $TAVREL_HOME holds no settings (registry.hive): prepare it first (./run.sh, or build/bin/demo-setup URL with this TAVREL_HOME)" >&2
fi
exit 1
