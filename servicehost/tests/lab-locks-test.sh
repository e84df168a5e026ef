#!/usr/bin/env bash
# lab-locks-test.sh BUILD_DIR SOURCE_DIR
#
# A lab's program folder (mode 2770) of the service's account, shared by two
# members under Debian's default umask 022. What a member holds or plants
# where the programs lock keeps nobody out:
#  - the per-computer lock of the task database, wherever a member can reach
#    it: the service still starts;
#  - the hive's lock: the other member's client starts and saves its
#    settings, naming the holder (account and process); root's -install and
#    -uninstall name it too and leave the hive and its lock the folder
#    owner's;
#  - a link at the hive to a file of root's: root's -install names the link
#    and reads and writes nothing through it.
# Runs as root (it makes the accounts); exits 77 (skipped) otherwise.
set -euo pipefail

build=$(cd "${1:?usage: lab-locks-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: lab-locks-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in bin/Tavrel bin/TavrelService bin/sorvex-sim bin/demo-setup; do
    [ -x "$build/$program" ] || skip "$build/$program is not built"
done
for tool in perl timeout; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -d /run/systemd/system ] && skip "systemd runs here: -install would enable a unit of the machine's"
# shellcheck source=../../scripts/lab-accounts.sh
source "$source_dir/scripts/lab-accounts.sh"

lab_test_begin lab-locks tvlock 3
owner=tvlock1
ann=tvlock2
bob=tvlock3
for user in $owner $ann $bob; do
    lab_as "$user" test -x "$build/bin/Tavrel" || skip "$user cannot run the programs in $build"
done
common_env=(TAVREL_HOME="$folder" COMPUTERNAME=LABPC QT_QPA_PLATFORM=offscreen)
lab_start_sim "$build"
lab_as $owner TAVREL_HOME="$folder" COMPUTERNAME=LABPC "$build/bin/demo-setup" "http://127.0.0.1:$port/sorvex/cgi/" \
    >"$work/demo-setup.out" 2>&1 || { cat "$work/demo-setup.out"; fail "demo-setup failed in $folder"; }
log=$folder/Sorvex_Tavrel_Event_Log.csv

# hold OUTPUT KIND PATH...: $bob holds a lock (KIND posix or ofd) on each
# path he can open or make, until the test ends; what he holds is listed
# in OUTPUT ("held PATH"), his process in $holder.
cat >"$work/hold.pl" <<'PERL'
use Fcntl;
$| = 1;
my ($ready, $kind) = (shift, shift);
my @held;
for my $path (@ARGV) {
    my ($fh, $type);
    if (sysopen($fh, $path, O_RDWR | O_CREAT, 0660)) { $type = F_WRLCK; }
    elsif (sysopen($fh, $path, O_RDONLY)) { $type = F_RDLCK; }
    else { next; }
    # struct flock: type, whence, start, length, pid (x86-64 and arm64 layout); 37: F_OFD_SETLK
    fcntl($fh, $kind eq 'ofd' ? 37 : F_SETLK, pack('s s x4 q q i x4', $type, 0, 0, 0, 0)) or next;
    push @held, $fh;
    print "held $path\n";
}
open(my $r, '>', $ready) or die; close($r);
sleep 600;
PERL
chmod 644 "$work/hold.pl"
install -d -m 1777 "$work/flags"
hold() {
    local output=$1 kind=$2 flag
    shift 2
    flag=$work/flags/$(basename "$output")
    lab_spawn "$output" $bob perl "$work/hold.pl" "$flag" "$kind" "$@"
    holder=$lab_pid
    pids+=("$holder")
    for _ in $(seq 100); do [ -e "$flag" ] && break; sleep 0.1; done
    [ -e "$flag" ] || { cat "$output"; fail "$bob's holder did not start"; }
}

echo "== $bob holds the per-computer lock of the task database wherever he can reach it"
run_service() {
    lab_spawn "$work/service.out" $owner "${common_env[@]}" "$build/bin/TavrelService" -debug
    service_pid=$lab_pid
    pids+=("$service_pid")
    for _ in $(seq 600); do
        grep -q ",Connected to " "$log" 2>/dev/null && return 0
        kill -0 "$service_pid" 2>/dev/null || break
        sleep 0.1
    done
    cat "$work/service.out"
    fail "the service did not start"
}
stop_service() {
    kill -TERM "$service_pid"
    wait "$service_pid" || fail "the service ended with status $? after SIGTERM"
}
run_service  # makes its lock files, for $bob to find
stop_service
: >"$log"
hold "$work/hold-computer.out" ofd "$folder/TaskDB.mdb.TavrelService LABPC.lock" $(find "$folder" -name '*LABPC.lock')
grep -q "^held " "$work/hold-computer.out" || { cat "$work/hold-computer.out"; fail "$bob held no lock"; }
run_service
stop_service

echo "== $bob holds the hive's lock"
hold "$work/hold-hive.out" posix "$folder/registry.hive.lock"
grep -q "^held $folder/registry.hive.lock" "$work/hold-hive.out" || { cat "$work/hold-hive.out"; fail "$bob held no hive lock"; }
picture=$(getent passwd $ann | cut -d: -f6)/held.png
lab_as $ann "${common_env[@]}" TAVREL_SCREENSHOT="$picture" timeout 120 "$build/bin/Tavrel" -debug \
    >"$work/client.out" 2>&1 </dev/null || { cat "$work/client.out"; fail "the client of $ann did not start and end by itself"; }
grep -q '"FormTab"' "$folder/registry.hive" || { cat "$work/client.out"; fail "the client of $ann saved nothing"; }
grep -q "registry.hive.lock.*$bob (process $holder" "$work/client.out" ||
    { cat "$work/client.out"; fail "the client of $ann does not name $bob's process as the holder"; }

for step in -install -uninstall; do
    hold "$work/hold-hive$step.out" ofd "$folder/registry.hive.lock"
    status=0
    TAVREL_HOME="$folder" timeout 60 "$build/bin/TavrelService" $step -silent >"$work/root$step.out" 2>&1 || status=$?
    [ "$status" = 0 ] || { cat "$work/root$step.out"; fail "root's $step failed while $bob holds the hive's lock"; }
    grep -q "registry.hive.lock.*$bob (process $holder" "$work/root$step.out" ||
        { cat "$work/root$step.out"; fail "root's $step does not name $bob's process as the holder"; }
    for file in registry.hive registry.hive.lock; do
        [ "$(stat -c %U "$folder/$file")" = $owner ] || fail "$file is $(stat -c %U "$folder/$file")'s after root's $step"
    done
done

echo "== $bob links the hive to a file of root's"
secret=$work/root-secret
printf 'secret of root\n' >"$secret"
chmod 600 "$secret"
lab_as $bob sh -c 'mv "$1/registry.hive" "$1/registry.hive.real" && ln -s "$2" "$1/registry.hive"' - "$folder" "$secret"
status=0
TAVREL_HOME="$folder" timeout 60 "$build/bin/TavrelService" -install -silent >"$work/root-link.out" 2>&1 || status=$?
[ "$status" != 0 ] || { cat "$work/root-link.out"; fail "root's -install went through a link at the hive"; }
grep -q "$folder/registry.hive.*symbolic link" "$work/root-link.out" ||
    { cat "$work/root-link.out"; fail "root's -install does not name the link at the hive"; }
[ "$(cat "$secret")" = "secret of root" ] && [ -L "$folder/registry.hive" ] || fail "root's -install wrote through the link"
grep -rqs "secret of root" "$folder" && fail "root's file was copied into the folder"
echo "lab locks test passed"
