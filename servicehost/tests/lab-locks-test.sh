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
lab_demo_folder "$build" $owner

# hold OUTPUT KIND PATH...: $bob holds the locks; his process in $holder.
hold() {
    local output=$1 kind=$2
    shift 2
    lab_hold "$output" $bob "$kind" "$@"
    holder=$lab_pid
}

echo "== $bob holds the per-computer lock of the task database wherever he can reach it"
lab_run_service "$build" $owner first  # makes its lock files, for $bob to find
lab_stop_service
hold "$work/hold-computer.out" ofd "$folder/TaskDB.mdb.TavrelService LABPC.lock" $(find "$folder" -name '*LABPC.lock')
grep -q "^held " "$work/hold-computer.out" || { cat "$work/hold-computer.out"; fail "$bob held no lock"; }
lab_run_service "$build" $owner held
lab_stop_service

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
