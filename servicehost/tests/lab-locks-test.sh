#!/usr/bin/env bash
# lab-locks-test.sh BUILD_DIR SOURCE_DIR
#
# A lab's program folder (mode 2770) of the service's account, shared by two
# members under Debian's default umask 022. What a member holds or plants
# where the programs lock keeps nobody out:
#  - the per-computer lock of the task database, wherever a member can reach
#    it: the service still starts;
#  - the hive's lock: the other member's client starts and saves its
#    settings once the holder lets go, naming the holder (account and
#    process) meanwhile; root's -install and -uninstall name it too and
#    leave the hive and its lock the folder owner's; a holder that never
#    lets go has root's -install refused with its name, nothing written;
#  - a link at the hive to a file of root's: root's -install names the link
#    and reads and writes nothing through it;
#  - a third member who holds the hive's lock while two others save: each
#    save waits for the one before it and names the holder, and no value
#    saved is lost (ten rounds).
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

lab_test_begin lab-locks tvlock 4
owner=tvlock1
ann=tvlock2
bob=tvlock3
carol=tvlock4
for user in $owner $ann $bob $carol; do
    lab_as "$user" test -x "$build/bin/Tavrel" -a -x "$build/tests/platform_tests" ||
        skip "$user cannot run the programs in $build"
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

# release_when_named HOLDER WHO OUTPUT...: once every OUTPUT names WHO's
# process HOLDER as the holder of the hive's lock (a save names it while it
# waits), the holder lets go.
release_when_named() {
    local holder=$1 who=$2 out all=0
    shift 2
    for _ in $(seq 600); do
        all=1
        for out in "$@"; do grep -q "registry.hive.lock.*$who (process $holder" "$out" 2>/dev/null || all=0; done
        [ $all = 1 ] && break
        sleep 0.1
    done
    kill -TERM "$holder"
    wait "$holder" 2>/dev/null || true
    [ $all = 1 ] || { cat "$@"; fail "not every save named $who's process $holder as the holder of the hive's lock"; }
}

echo "== $bob holds the hive's lock while $ann's client starts"
hold "$work/hold-hive.out" posix "$folder/registry.hive.lock"
grep -q "^held $folder/registry.hive.lock" "$work/hold-hive.out" || { cat "$work/hold-hive.out"; fail "$bob held no hive lock"; }
picture=$(getent passwd $ann | cut -d: -f6)/held.png
lab_spawn "$work/client.out" $ann "${common_env[@]}" TAVREL_SCREENSHOT="$picture" timeout 120 "$build/bin/Tavrel" -debug
client=$lab_pid
pids+=("$client")
release_when_named "$holder" $bob "$work/client.out"
wait "$client" || { cat "$work/client.out"; fail "the client of $ann did not start and end by itself"; }
grep -q '"FormTab"' "$folder/registry.hive" || { cat "$work/client.out"; fail "the client of $ann saved nothing"; }

for step in -install -uninstall; do
    hold "$work/hold-hive$step.out" ofd "$folder/registry.hive.lock"
    grep -q "^held $folder/registry.hive.lock" "$work/hold-hive$step.out" || { cat "$work/hold-hive$step.out"; fail "$bob held no hive lock ($step)"; }
    TAVREL_HOME="$folder" timeout 60 "$build/bin/TavrelService" $step -silent >"$work/root$step.out" 2>&1 &
    root_step=$!
    pids+=("$root_step")
    release_when_named "$holder" $bob "$work/root$step.out"
    status=0
    wait "$root_step" || status=$?
    [ "$status" = 0 ] || { cat "$work/root$step.out"; fail "root's $step failed while $bob held the hive's lock"; }
    for file in registry.hive registry.hive.lock; do
        [ "$(stat -c %U "$folder/$file")" = $owner ] || fail "$file is $(stat -c %U "$folder/$file")'s after root's $step"
    done
done

echo "== $bob holds the hive's lock and does not let go"
hold "$work/hold-hive-kept.out" ofd "$folder/registry.hive.lock"
hive_before=$(sha256sum <"$folder/registry.hive")
status=0
TAVREL_HOME="$folder" timeout 60 "$build/bin/TavrelService" -install -silent >"$work/root-kept.out" 2>&1 || status=$?
[ "$status" = 1 ] || { cat "$work/root-kept.out"; fail "root's -install ended with $status while $bob kept the hive's lock"; }
grep -q "registry.hive.lock was held for .* seconds by $bob (process $holder.*nothing was saved" "$work/root-kept.out" ||
    { cat "$work/root-kept.out"; fail "root's -install does not say that $bob kept the hive's lock and nothing was saved"; }
[ "$(sha256sum <"$folder/registry.hive")" = "$hive_before" ] || fail "root's -install wrote the hive past $bob's lock"
kill -TERM "$holder"
wait "$holder" 2>/dev/null || true

echo "== $carol holds the hive's lock while $ann and $bob save"
# Each round both savers start at once while the holder keeps the lock past
# the moment a save names it; then it lets go.
saver() {
    lab_spawn "$work/save-$2.out" "$1" TAVREL_HOME="$folder" TAVREL_LAB_HIVE_VALUE="$2" QT_QPA_PLATFORM=offscreen \
        "$build/tests/platform_tests" --gtest_filter=RegistryLabSaver.DISABLED_SavesItsValue --gtest_also_run_disabled_tests
    savers+=("$lab_pid")
    pids+=("$lab_pid")
}
for round in $(seq 10); do
    lab_hold "$work/hold-round$round.out" $carol posix "$folder/registry.hive.lock"
    holder=$lab_pid
    grep -q "^held $folder/registry.hive.lock" "$work/hold-round$round.out" ||
        { cat "$work/hold-round$round.out"; fail "$carol held no hive lock (round $round)"; }
    savers=()
    saver $ann "ann$round"
    saver $bob "bob$round"
    release_when_named "$holder" $carol "$work/save-ann$round.out" "$work/save-bob$round.out"
    for pid in "${savers[@]}"; do
        wait "$pid" || { cat "$work/save-ann$round.out" "$work/save-bob$round.out"; fail "a save failed in round $round"; }
    done
done
lost=()
for round in $(seq 10); do
    for who in ann bob; do
        grep -q "\"$who$round\"=sz:\"$who$round\"" "$folder/registry.hive" || lost+=("$who$round")
    done
done
[ ${#lost[@]} = 0 ] || fail "saved values lost: ${lost[*]}"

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
