#!/usr/bin/env bash
# lab-control-socket-test.sh BUILD_DIR SOURCE_DIR
#
# A lab's program folder (mode 2770) of the service's account, shared by two
# members under Debian's default umask 022, the service running. What one
# member does to the service's control socket keeps the other member's
# client queries working and reaching nobody but the service:
#  - a flood of connections to the socket (80 kept open and silent, each
#    made again as soon as the service closes it);
#  - run/ swapped back and forth (renameat2 with RENAME_EXCHANGE) with a
#    folder of the member's where a listener of theirs waits under the
#    service's socket name: no query reaches it (the service puts the
#    member's folder aside as soon as it stands at run/, which ends the
#    swapping).
# Runs as root (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-control-socket-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-control-socket-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in bin/TavrelService bin/sorvex-sim bin/demo-setup tests/servicehost_tests; do
    [ -x "$build/$program" ] || skip "$build/$program is not built"
done
for tool in perl python3 timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
python3 -c 'import ctypes; ctypes.CDLL(None, use_errno=True).renameat2' 2>/dev/null || skip "the C library has no renameat2"
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-socket tvsock 3
owner=tvsock1
ann=tvsock2
bob=tvsock3
for user in $owner $ann $bob; do
    lab_as "$user" test -x "$build/bin/TavrelService" -a -x "$build/tests/servicehost_tests" ||
        skip "$user cannot run the programs in $build"
done
common_env=(TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen)
lab_demo_folder "$build" $owner
lab_run_service "$build" $owner running
socket=$(find "$folder/run" -maxdepth 1 -type s -name 'tavrel-svc-*')
[ -S "$socket" ] || fail "the service's control socket is not in $folder/run"
install -d -m 1777 "$work/flags"

# queries WHAT [VAR=VALUE...]: $ann's queries, as client starts make them.
queries() {
    local what=$1
    shift
    lab_as $ann "${common_env[@]}" TAVREL_LAB_QUERIES=20 "$@" "$build/tests/servicehost_tests" \
        --gtest_filter='LabControl.QueriesReachTheService' >"$work/queries-$what.out" 2>&1 &&
        grep -q "\[  PASSED  \] 1 test" "$work/queries-$what.out" ||
        { cat "$work/queries-$what.out"; fail "the queries of $ann did not reach the service ($what)"; }
}

echo "== $bob floods the control socket"
cat >"$work/flood.pl" <<'PERL'
use Socket;
use IO::Select;
$| = 1;
my ($path, $count) = @ARGV;
my $open = IO::Select->new;
my $made = 0;
# 80 connections kept open and silent; one the service closes is made again
# at once.
for (my $round = 0; $round < 50_000_000; ++$round) {
    while ($open->count < 80) {
        socket(my $s, PF_UNIX, SOCK_STREAM, 0) or last;
        connect($s, sockaddr_un($path)) or last;
        $open->add($s);
        if (++$made % 1000 == 0) { open(my $c, '>', "$count.new"); print $c "$made\n"; close($c); rename("$count.new", $count); }
    }
    for my $s ($open->can_read(0)) { $open->remove($s); close($s); }
}
PERL
chmod 644 "$work/flood.pl"
lab_spawn "$work/flood.out" $bob perl "$work/flood.pl" "$socket" "$work/flags/flooded"
flooder=$lab_pid
pids+=("$flooder")
for _ in $(seq 300); do [ "$(cat "$work/flags/flooded" 2>/dev/null || echo 0)" -ge 2000 ] && break; sleep 0.1; done
[ "$(cat "$work/flags/flooded" 2>/dev/null || echo 0)" -ge 2000 ] || { cat "$work/flood.out"; fail "$bob's flood made no connections"; }
queries flood
kill -0 "$flooder" 2>/dev/null || { cat "$work/flood.out"; fail "the flood ended before the queries did"; }
kill -KILL "$flooder"
wait "$flooder" 2>/dev/null || true

echo "== $bob swaps run/ back and forth with a folder where he listens"
cat >"$work/listen.py" <<'PY'
import os, socket, sys
folder, name, caught, ready = sys.argv[1:5]
os.mkdir(folder, 0o755)
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(os.path.join(folder, name))
os.chmod(os.path.join(folder, name), 0o777)
s.listen(64)
open(ready, 'w').close()
while True:
    c, _ = s.accept()
    with open(caught, 'a') as f:
        f.write('caught\n')
    try:
        c.recv(256)
        c.sendall(b'state 4 1\n')
    except OSError:
        pass
    c.close()
PY
cat >"$work/swap.py" <<'PY'
import ctypes, os, sys
libc = ctypes.CDLL(None, use_errno=True)
folder, count = sys.argv[1:3]
os.chdir(folder)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
swapped = 0
for _ in range(20_000_000):
    if libc.renameat2(AT_FDCWD, b'run', AT_FDCWD, b'runx', RENAME_EXCHANGE) == 0:
        swapped += 1
        if swapped == 1 or swapped % 1000 == 0:
            with open(count, 'w') as f:
                f.write('%d\n' % swapped)
PY
chmod 644 "$work/listen.py" "$work/swap.py"
: >"$work/flags/caught"
chmod 666 "$work/flags/caught"
lab_spawn "$work/listen.out" $bob python3 "$work/listen.py" "$folder/runx" "$(basename "$socket")" "$work/flags/caught" \
    "$work/flags/listening"
pids+=("$lab_pid")
for _ in $(seq 100); do [ -e "$work/flags/listening" ] && break; sleep 0.1; done
[ -e "$work/flags/listening" ] || { cat "$work/listen.out"; fail "$bob's listener did not start"; }
lab_spawn "$work/swap.out" $bob python3 "$work/swap.py" "$folder" "$work/flags/swapped"
pids+=("$lab_pid")
for _ in $(seq 300); do [ -s "$work/flags/swapped" ] && break; sleep 0.1; done
[ -s "$work/flags/swapped" ] || { cat "$work/swap.out"; fail "$bob's swapper swapped nothing"; }
queries swap TAVREL_LAB_QUERIES_MAY_MISS=1
[ ! -s "$work/flags/caught" ] || fail "$(wc -l <"$work/flags/caught") queries of $ann reached $bob's listener"
grep "answered" "$work/queries-swap.out"
echo "lab control socket test passed"
