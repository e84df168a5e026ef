#!/usr/bin/env bash
# package-test.sh BUILD_DIR SOURCE_DIR
#
# Builds the Debian package from a tree built as ./run.sh builds it (its own,
# BUILD_DIR/packaging/run-tree, made at the first run and kept, so later runs
# only build what changed) and checks that cpack built no test or benchmark
# there; gives the source a new version and builds the package again, which
# must carry it; installs that package on this computer and follows the
# README's first start on one computer: the service refuses to start without
# the server's address and says how to set it, the README's steps make the
# task database and set it, and the line the package gives starts the
# service in a terminal that is then closed, as a log-out does: the service
# runs on, as its system user, and runs the demo task against the simulated
# server on 127.0.0.1. Then it rotates its event log, stops it, removes the
# package and installs it again over the kept folder (which must say, as a
# first install does, how to start the service), and purges the package, its
# user and its folder. Exits 77 (skipped) when it
# cannot run here or would change what is already on this computer.
set -euo pipefail

build=$(cd "${1:?usage: package-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
source_dir=$(cd "${2:?usage: package-test.sh BUILD_DIR SOURCE_DIR}" && pwd)
user=tavrel
folder=/var/lib/tavrel
unit=sorvex-tavrel-service.service

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg cpack runuser setpriv setsid sqlite3 flock python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# A tree that builds only some programs (the sanitizers' one) is not the suite's.
for program in Tavrel TavrelService Pondrel service-unit sorvex-sim demo-setup; do
    [ -x "$build/bin/$program" ] || skip "$build/bin/$program is not built"
done

# would_change: why the test would change what this computer has, else nothing.
would_change() {
    if dpkg-query -W -f='${Status}' tavrel 2>/dev/null | grep -q "installed"; then
        echo "the package tavrel is installed already; the test would replace it"
    elif getent passwd "$user" >/dev/null; then
        echo "the user $user exists already; the test would change it"
    elif getent group "$user" >/dev/null; then
        echo "the group $user exists already; the test would change it"
    elif [ -e "$folder" ]; then
        echo "$folder exists already; the test would change it"
    fi
}
why=$(would_change)
[ -z "$why" ] || skip "$why"

# The tree ./run.sh makes: configured as it configures one, with only the
# targets it builds (taken from run.sh itself) built. The compiler launcher
# of this build tree is kept, so a cache serves both. Its source is the
# project's seen through a folder of links whose top CMakeLists.txt is a copy
# of the test's own, so that the test can give the source a new version, as
# a release does, without touching the project.
echo "== a tree built as ./run.sh builds it"
tree=$build/packaging/run-tree
source_copy=$build/packaging/run-source
rm -rf "$source_copy"
mkdir -p "$source_copy"
for entry in "$source_dir"/*; do
    [ "$(basename "$entry")" = CMakeLists.txt ] || ln -s "$entry" "$source_copy/"
done
cp "$source_dir/CMakeLists.txt" "$source_copy/CMakeLists.txt"
# A tree an earlier run configured from the project itself starts again.
home_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$tree/CMakeCache.txt" 2>/dev/null || true)
[ -z "$home_dir" ] || [ "$home_dir" = "$source_copy" ] || rm -f "$tree/CMakeCache.txt"
targets=$(sed -n 's/^cmake --build build .*--target \(.*\)$/\1/p' "$source_dir/run.sh")
[ -n "$targets" ] || fail "no 'cmake --build build ... --target' line found in $source_dir/run.sh"
launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
mkdir -p "$tree"
cmake -S "$source_copy" -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher -DCMAKE_C_COMPILER_LAUNCHER=$launcher} >"$tree.configure.out" 2>&1 ||
    { cat "$tree.configure.out"; fail "configuring $tree failed"; }
# shellcheck disable=SC2086
cmake --build "$tree" -j"$jobs" --target $targets >"$tree.build.out" 2>&1 ||
    { tail -n 50 "$tree.build.out"; fail "building $targets in $tree failed"; }
# What the package does not need must not be there once cpack has run: left
# from an earlier run, it is taken away first.
rm -rf "$tree/tests" "$tree/platform/testsupport/libtestsupport.a"
find "$tree/bench" -maxdepth 1 -type f -perm -u+x -delete 2>/dev/null || true

# One package test per computer at a time (other build trees run it too). The
# lock is taken on the system's lock folder itself, so no file is left behind.
exec 9</run/lock
flock -w 600 9 || fail "another package test kept its lock on /run/lock for ten minutes"
why=$(would_change)
[ -z "$why" ] || skip "$why"

work=$(mktemp -d /tmp/tavrel-package-test.XXXXXX)
chmod 755 "$work"
sim_pid=
service_pid=
cleanup() {
    set +e
    # The service runs in a session of its own, no child of this script: its
    # lock names it when the test ended before it did.
    if [ -z "$service_pid" ] && [ "$(readlink "/proc/$(head -n 1 "$folder/run/TavrelService.lock" 2>/dev/null)/exe" 2>/dev/null)" = /usr/bin/TavrelService ]; then
        service_pid=$(head -n 1 "$folder/run/TavrelService.lock")
    fi
    if [ -n "$service_pid" ]; then
        kill "$service_pid" 2>/dev/null
        for _ in $(seq 100); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$service_pid" 2>/dev/null
    fi
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
    if dpkg-query -W tavrel >/dev/null 2>&1; then dpkg --purge tavrel >"$work/purge.out" 2>&1; fi
    getent passwd "$user" >/dev/null && userdel "$user"
    getent group "$user" >/dev/null && groupdel "$user"
    rm -rf "$folder" "$folder.reinstalled" "$work"
}
trap cleanup EXIT

# package NAME: builds the package into $work/NAME as the README says, (cd
# build && cpack -G DEB); its file in $deb.
package() {
    (cd "$tree" && CMAKE_BUILD_PARALLEL_LEVEL=$jobs cpack -G DEB -B "$work/$1") >"$work/$1.out" 2>&1 ||
        { cat "$work/$1.out"; fail "cpack -G DEB failed"; }
    deb=$(ls "$work/$1"/tavrel_*.deb)
}
version=$(sed -n 's/^project(Tavrel VERSION \([0-9.]*\) .*/\1/p' "$source_copy/CMakeLists.txt")
[ -n "$version" ] || fail "no 'project(Tavrel VERSION ...' line found in $source_dir/CMakeLists.txt"

echo "== building the package of version $version, as the README says: (cd build && cpack -G DEB)"
package package
grep -q "Building what the package holds (Tavrel TavrelService Pondrel service-unit), not the tests" "$work/package.out" ||
    { cat "$work/package.out"; fail "cpack does not say what it builds"; }
built=$(find "$tree/tests" "$tree/platform/testsupport/libtestsupport.a" -type f 2>/dev/null | head -n 5;
        find "$tree/bench" -maxdepth 1 -type f -perm -u+x 2>/dev/null | head -n 5)
[ -z "$built" ] || fail "cpack built what the package does not hold: $built"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package of version $version says $(dpkg-deb -f "$deb" Version)"

# A release: the source gets a new version, and the next cpack (nothing run
# by hand in between) makes the package of that version.
IFS=. read -r major minor patch <<<"$version"
new_version=$major.$minor.$((${patch:-0} + 1))
sed -i "s/^project(Tavrel VERSION $version /project(Tavrel VERSION $new_version /" "$source_copy/CMakeLists.txt"
echo "== the source is now of version $new_version: cpack again"
package package-$new_version
[ "$(dpkg-deb -f "$deb" Version)" = "$new_version" ] ||
    { cat "$work/package-$new_version.out"; fail "the package built from the source of version $new_version says $(dpkg-deb -f "$deb" Version)"; }
[ "$(basename "$deb")" = "tavrel_${new_version}_$(dpkg --print-architecture).deb" ] || fail "the package of version $new_version is named $(basename "$deb")"

echo "== installing $deb"
dpkg -i "$deb" >"$work/dpkg.out" 2>&1 || { cat "$work/dpkg.out"; fail "dpkg -i failed"; }
cat "$work/dpkg.out"
said=$(/usr/bin/TavrelService --version)
[ "$said" = "Sorvex Tavrel Service version $new_version" ] || fail "the package of version $new_version holds: $said"
grep -q sudo "$work/dpkg.out" && fail "the package's set-up names sudo, which a computer may lack"
for f in /usr/bin/Tavrel /usr/bin/TavrelService /usr/bin/Pondrel /usr/lib/systemd/system/$unit \
    /etc/logrotate.d/tavrel /usr/share/tavrel/sql/tavrel-tables-postgresql.sql /usr/share/tavrel/help/index.html; do
    [ -e "$f" ] || fail "$f was not installed"
done
uid=$(id -u "$user") || fail "no user $user was made"
[ "$uid" -lt 1000 ] || fail "$user is no system user (uid $uid)"
[ "$(stat -c '%U:%G %a' "$folder")" = "$user:$user 2770" ] ||
    fail "$folder is $(stat -c '%U:%G %a' "$folder"), not $user:$user 2770"
grep -qx "User=$user" /usr/lib/systemd/system/$unit || fail "the unit does not run the service as $user"
grep -qx 'ExecStart="/usr/bin/TavrelService" -service' /usr/lib/systemd/system/$unit ||
    fail "the unit does not start the installed program"
while read -r installed; do
    [ -f "$installed" ] || continue
    if grep -qF "$tree" "$installed" || grep -qF "$build" "$installed" || grep -qF "$source_dir" "$installed" ||
        grep -qF "$source_copy" "$installed"; then
        fail "$installed points into the build tree"
    fi
done < <(dpkg -L tavrel)

"$tree/bin/sorvex-sim" --port 0 >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
port=$(head -n 1 "$work/sim.out")
case "$port" in ''|*[!0-9]*) cat "$work/sim.out"; fail "the simulated server did not start" ;; esac
url="http://127.0.0.1:$port/sorvex/cgi/"
log=$folder/Sorvex_Tavrel_Event_Log.csv
hive=$folder/registry.hive

echo "== the first start without the server's address"
status=0
runuser -u "$user" -- timeout 60 /usr/bin/TavrelService -debug >"$work/unset.out" 2>&1 </dev/null || status=$?
[ "$status" -eq 1 ] || { cat "$work/unset.out"; fail "the service without its settings ended with status $status, not 1"; }
grep -qF "the value BaseUrl: save it in the client's Preferences, or, while no Tavrel program runs, add to $hive the two lines" "$work/unset.out" ||
    { cat "$work/unset.out"; fail "the service without its settings does not say how to set the server's address"; }

echo "== the README's first start on one computer"
readme_block() {
    awk -v want="$1" '/^## The first start on one computer/ {on = 1; next}
        on && /^## / {exit}
        on && /^```/ {fence++; next}
        on && fence == want' "$source_dir/README.md"
}
steps=$(readme_block 1)
start_line=$(readme_block 3)
[ -n "$steps" ] && [ -n "$start_line" ] || fail "the README gives no steps of the first start on one computer"
given=$(sed -n 's/^tavrel:   \(runuser -u tavrel -- setsid .*\)$/\1/p' "$work/dpkg.out")
[ "$given" = "$start_line" ] || fail "the package gives the line \"$given\", the README \"$start_line\""
grep -qF "sqlite3 $folder/TaskDB.mdb" "$work/dpkg.out" || fail "the package does not give the README's first steps"
grep -q 'http://sorvex.example/sorvex/cgi/' <<<"$steps" || fail "the README's steps give no server address to replace"
(cd / && bash -euo pipefail -c "${steps//http:\/\/sorvex.example\/sorvex\/cgi\//$url}") ||
    fail "the README's steps failed: $steps"
# Short waits (not part of the README's steps): the test's task is searched
# within seconds, not minutes.
printf '%s\n' '[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\SorvexTavrelService\Preferences]' \
    '"TimerTick"=sz:"1"' '"TaskCheckInterval"=sz:"2"' '"MonitorActionDelay"=sz:"2"' '"LockedOutDelay"=sz:"1"' >>"$hive"

# Where systemd runs, it starts the unit; else the line the package gives,
# typed into a terminal that is closed once the service has started.
start=$(stat -c %s "$log")
if [ -d /run/systemd/system ]; then
    systemctl start "$unit" || fail "systemctl start $unit failed"
    service_pid=$(systemctl show -p MainPID --value "$unit")
else
    echo "== $start_line, in a terminal closed after the start"
    python3 "$source_dir/packaging/hang-up-test-terminal.py" "$start_line" "$log" "$start" \
        "Connected to $folder/TaskDB.mdb using SQLite" || fail "the service started by the package's line did not start"
    service_pid=$(head -n 1 "$folder/run/TavrelService.lock")
    kill -0 "$service_pid" 2>/dev/null ||
        { tail -c +$((start + 1)) "$log"; fail "the service did not outlive the terminal that started it"; }
fi
[ "$(ps -o user= -p "$service_pid" | tr -d ' ')" = "$user" ] || fail "the service does not run as $user"

echo "== the demo task, run by the installed service as $user"
(umask 007 && runuser -u "$user" -- env TAVREL_HOME="$folder" "$tree/bin/demo-setup" "$url") ||
    fail "demo-setup failed in $folder"
results() { sqlite3 "$folder/TaskDB.mdb" "SELECT COUNT(*) FROM Sorvex_Tavrel_Results" 2>/dev/null || echo 0; }
for _ in $(seq 120); do [ "$(results)" -gt 0 ] && break; sleep 0.5; done
if [ "$(results)" -eq 0 ]; then
    cat "$folder/service.out" "$log" 2>/dev/null
    fail "the installed service wrote no result row"
fi
echo "result rows: $(results)"
tail -c +$((start + 1)) "$log" | grep -q "Sorvex Tavrel Service Shut Down" &&
    fail "the service shut down after its start: $(tail -c +$((start + 1)) "$log")"
for f in TaskDB.mdb Sorvex_Tavrel_Event_Log.csv registry.hive; do
    [ "$(stat -c '%U:%G %a' "$folder/$f")" = "$user:$user 660" ] ||
        fail "$folder/$f is $(stat -c '%U:%G %a' "$folder/$f"), not $user:$user 660"
done

if command -v logrotate >/dev/null; then
    echo "== rotating the event log"
    logrotate --force --state "$work/logrotate.state" /etc/logrotate.d/tavrel || fail "logrotate failed"
    [ -e "$log.1" ] || fail "logrotate did not rotate $log"
    cp "$folder/samples/"*.qpl "$folder/inbox/" 2>/dev/null || true
    for _ in $(seq 60); do [ -s "$log" ] && break; sleep 0.5; done
    [ -s "$log" ] || fail "the service wrote nothing into the new $log after the rotation"
else
    echo "logrotate is not installed: the rotation is not tried"
fi

echo "== stopping the service"
if [ -d /run/systemd/system ]; then
    systemctl stop "$unit"
else
    kill -TERM "$service_pid"
    for _ in $(seq 50); do kill -0 "$service_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$service_pid" 2>/dev/null && fail "the service did not stop within five seconds of SIGTERM"
fi
service_pid=
tail -n 1 "$log" | grep -q "Sorvex Tavrel Service Shut Down" || fail "the event log does not end with the shut-down"

echo "== removed, and installed again over the kept folder"
dpkg --remove tavrel >"$work/remove.out" 2>&1 || { cat "$work/remove.out"; fail "dpkg --remove failed"; }
[ -s "$folder/registry.hive" ] || fail "dpkg --remove did not keep $folder"
dpkg -i "$deb" >"$work/reinstall.out" 2>&1 || { cat "$work/reinstall.out"; fail "dpkg -i after the removal failed"; }
cat "$work/reinstall.out"
grep -qF "tavrel: $folder, kept from an earlier installation, holds its settings: start it, as root, with:" "$work/reinstall.out" ||
    fail "the reinstall after a removal does not say that the kept folder holds its settings"
if [ -d /run/systemd/system ]; then
    systemctl is-enabled --quiet "$unit" || fail "the reinstall after a removal left $unit disabled"
    grep -qx "tavrel:   systemctl start $unit" "$work/reinstall.out" || fail "the reinstall does not say how to start the service"
else
    grep -qxF "tavrel:   $start_line" "$work/reinstall.out" || fail "the reinstall does not give the line that starts the service"
fi
[ -e "$folder.reinstalled" ] && fail "the reinstall left its mark $folder.reinstalled"

echo "== removing the package"
dpkg --purge tavrel || fail "dpkg --purge failed"
for f in /usr/bin/TavrelService /usr/lib/systemd/system/$unit /etc/logrotate.d/tavrel "$folder"; do
    [ -e "$f" ] && fail "$f is left after the purge"
done
echo "package test passed"
