#!/usr/bin/env bash
# screenshot-script-test.sh BUILD_DIR SOURCE_DIR
#
# scripts/screenshot.sh as a user runs it where the client cannot start: on an
# empty program folder (the Preferences open) and on a folder whose server
# does not answer (an error box), it ends at once with the client's reason;
# a program that never shows a picture is ended at the time-out, and the
# script ended by a signal (TERM, INT, HUP) while its program runs ends it.
# Each time nothing is left behind: no X server of its own nor its lock, no
# scratch or xvfb-run folder, no program. Exits 77 (skipped) without Xvfb.
set -euo pipefail

build=$(cd "${1:?usage: screenshot-script-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: screenshot-script-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in Xvfb xauth mcookie timeout; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
for program in Tavrel demo-setup; do [ -x "$build/bin/$program" ] || skip "$build/bin/$program is not built"; done

work=$(mktemp -d /tmp/tavrel-screenshot-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"

# shoot NAME [ARGUMENTS ...]: runs the script with its scratch in a folder of
# the test's own; what it said goes to $work/NAME.said, its status to $work/NAME.status.
shoot() {
    local name=$1
    shift
    local status=0
    # The outer bound only keeps a broken script from hanging the suite.
    TMPDIR="$work/tmp" timeout 300 "$source_dir/scripts/screenshot.sh" -o "$work/$name.png" "$@" \
        >"$work/$name.said" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
    [ "$status" -ne 124 ] || fail "$name: screenshot.sh did not end by itself: $(cat "$work/$name.said")"
}

# left NAME: fails when the run left a scratch folder, an authority folder or
# an X server behind.
left() {
    local name=$1
    [ -z "$(ls -A "$work/tmp")" ] || fail "$name: left behind in TMPDIR: $(ls -A "$work/tmp")"
    local pid
    for pid in $(pgrep -x Xvfb || true); do
        if tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF "$work/tmp"; then
            fail "$name: its X server (process $pid) still runs"
        fi
    done
    [ ! -e "$work/$name.png" ] || fail "$name: a picture was written although the client did not start"
}

said() { cat "$work/$1.said"; }

echo "== an empty program folder"
mkdir "$work/empty"
TAVREL_HOME="$work/empty" shoot empty "$build/bin/Tavrel"
[ "$(cat "$work/empty.status")" = 1 ] || fail "empty: ended with $(cat "$work/empty.status"): $(said empty)"
said empty | grep -q 'Tavrel cannot start unattended: before its window it waits at "Sorvex Tavrel: Preferences"' ||
    fail "empty: does not say where the client stopped: $(said empty)"
said empty | grep -q "holds no settings" || fail "empty: does not say what the folder lacks: $(said empty)"
left empty

echo "== no TAVREL_HOME"
(unset TAVREL_HOME; shoot fresh "$build/bin/Tavrel")
said fresh | grep -q "Tavrel cannot start unattended" || fail "fresh: does not say where the client stopped: $(said fresh)"
said fresh | grep -q "new, empty program folder" || fail "fresh: does not say it ran in a new folder: $(said fresh)"
left fresh

echo "== a server that does not answer"
mkdir "$work/silent"
# A port of 127.0.0.1 that nobody listens on (only root may, and does not).
port=1
TAVREL_HOME="$work/silent" "$build/bin/demo-setup" "http://127.0.0.1:$port/sorvex/cgi/" >/dev/null ||
    fail "demo-setup failed"
TAVREL_HOME="$work/silent" shoot silent "$build/bin/Tavrel" -debug
said silent | grep -q "cannot start unattended: before its window it waits at \"Sorvex Tavrel\": .*127.0.0.1:$port" ||
    fail "silent: does not give the client's error: $(said silent)"
left silent

echo "== a program that never shows a picture"
printf '#!/bin/sh\nexec sleep 600\n' >"$work/never"
chmod 755 "$work/never"
SCREENSHOT_TIMEOUT=2 TAVREL_HOME="$work/empty" shoot never "$work/never"
said never | grep -q "showed no picture within 2 seconds and was ended" || fail "never: $(said never)"
left never

# The script signalled while its program runs, as Ctrl-C, kill or a closed
# terminal end it: it ends, and takes its X server, the X server's lock and
# socket, its scratch folder and the program with it. With job control, so
# that the background script does not ignore SIGINT.
printf '#!/bin/sh\necho "$DISPLAY $$" >"%s/started"\nexec sleep 600\n' "$work" >"$work/waits"
chmod 755 "$work/waits"
set -m
for signal in TERM INT HUP; do
    echo "== screenshot.sh ended by SIG$signal"
    rm -f "$work/started"
    TMPDIR="$work/tmp" TAVREL_HOME="$work/empty" "$source_dir/scripts/screenshot.sh" -o "$work/$signal.png" \
        "$work/waits" >"$work/$signal.said" 2>&1 &
    script=$!
    for _ in $(seq 600); do [ -s "$work/started" ] && break; sleep 0.1; done
    [ -s "$work/started" ] || fail "SIG$signal: the program never started: $(said "$signal")"
    read -r display program <"$work/started"
    kill -"$signal" "$script"
    status=0
    for _ in $(seq 300); do kill -0 "$script" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$script" 2>/dev/null && fail "SIG$signal: screenshot.sh still runs 30 s after the signal"
    wait "$script" || status=$?
    [ "$status" -ne 0 ] || fail "SIG$signal: screenshot.sh ended with status 0"
    for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$program" 2>/dev/null && fail "SIG$signal: its program (process $program) still runs"
    n=${display#:}
    [ ! -e "/tmp/.X$n-lock" ] || fail "SIG$signal: the lock /tmp/.X$n-lock of its X server is left"
    [ ! -e "/tmp/.X11-unix/X$n" ] || fail "SIG$signal: the socket /tmp/.X11-unix/X$n of its X server is left"
    left "$signal"
done
set +m
echo "screenshot script test passed"
