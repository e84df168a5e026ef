#!/usr/bin/env bash
# maintainer-scripts-test.sh BUILD_DIR
#
# Runs the package's preinst, prerm, postinst and postrm as dpkg does on an
# install, an upgrade, a removal, a reinstall after it and a purge, in a
# private mount namespace where systemd appears to run, with a systemctl (and
# the account tools) that only record their calls: an upgrade must leave a
# running service running on the new programs, a removal stops it and
# disables the unit, and a reinstall after it enables the unit again. Where
# systemd does not run, a fresh install gives the line that starts the
# service, a reinstall after a removal gives it again, and a service started
# by hand is named: on an upgrade it must be started again, on a removal it
# still runs, and a purge keeps the program folder it works in. Exits 77
# (skipped) when it cannot run here.
set -euo pipefail

build=$(cd "${1:?usage: maintainer-scripts-test.sh BUILD_DIR}" && pwd)
scripts=$build/packaging/debian
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "a private mount namespace needs root"
command -v unshare >/dev/null || skip "unshare is not installed"
for s in preinst prerm postinst postrm; do [ -f "$scripts/$s" ] || skip "$scripts/$s is not configured"; done
unshare --mount true 2>/dev/null || skip "no mount namespace can be made here"

work=$(mktemp -d /tmp/tavrel-maintainer-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in systemctl runuser groupadd useradd install; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
done
# The account and the folder exist already, as on an upgrade.
printf '#!/bin/sh\nexit 0\n' >"$work/bin/getent"
chmod 755 "$work/bin/"*

# The scripts with the service program and the program folder at places of
# the test's own.
mkdir "$work/scripts" "$work/prog" "$work/folder"
program=$work/prog/TavrelService
folder=$work/folder
for s in preinst prerm postinst postrm; do
    sed -e "s|^program=.*|program=$program|" -e "s|^folder=.*|folder=$folder|" "$scripts/$s" >"$work/scripts/$s"
done

# run SCRIPT ARGS...: the calls it made, one a line.
run() {
    : >"$work/calls"
    unshare --mount sh -c 'mount -t tmpfs tmpfs /run && mkdir -p /run/systemd/system && exec "$@"' sh \
        env PATH="$work/bin:$PATH" sh "$work/scripts/$1" "${@:2}" >"$work/run.out"
    grep '^systemctl' "$work/calls" || true
}

run preinst upgrade 1.0.0 1.0.1 >/dev/null
said=$(run prerm upgrade 1.0.1)
case "$said" in *stop*) fail "prerm upgrade stops the service: $said" ;; esac
said=$(run postinst configure 1.0.0)
echo "$said" | grep -qx "systemctl try-restart sorvex-tavrel-service.service" ||
    fail "postinst configure after an upgrade does not restart a running service: $said"
case "$said" in *enable*) fail "an upgrade enables a unit the administrator may have disabled: $said" ;; esac
said=$(run postinst configure)
case "$said" in *start*) fail "a first install starts the service before its database is set up: $said" ;; esac
said=$(run prerm remove)
echo "$said" | grep -qx "systemctl stop sorvex-tavrel-service.service" || fail "prerm remove does not stop the service: $said"
echo "$said" | grep -qx "systemctl disable sorvex-tavrel-service.service" || fail "prerm remove does not disable the unit: $said"
# Installed again after the removal: dpkg gives the version last configured,
# as on an upgrade, but tells preinst "install".
run preinst install 1.0.0 1.0.1 >/dev/null
said=$(run postinst configure 1.0.0)
echo "$said" | grep -qx "systemctl enable sorvex-tavrel-service.service" ||
    fail "a reinstall after a removal leaves the unit disabled: $said"
grep -qx "tavrel:   systemctl start sorvex-tavrel-service.service" "$work/run.out" ||
    fail "a reinstall after a removal does not say how to start the service: $(cat "$work/run.out")"
# The mark is the reinstall's alone: the upgrade after it is an upgrade.
run preinst upgrade 1.0.1 1.0.2 >/dev/null
said=$(run postinst configure 1.0.1)
case "$said" in *enable*) fail "an upgrade after a reinstall enables the unit: $said" ;; esac

# Without systemd.
# told SCRIPT ARGS...: what the script said on its standard error.
told() {
    unshare --mount sh -c 'mount -t tmpfs tmpfs /run && exec "$@"' sh \
        env PATH="$work/bin:$PATH" sh "$work/scripts/$1" "${@:2}" 2>&1 >/dev/null
}
# said SCRIPT ARGS...: all it said.
said() {
    unshare --mount sh -c 'mount -t tmpfs tmpfs /run && exec "$@"' sh \
        env PATH="$work/bin:$PATH" sh "$work/scripts/$1" "${@:2}" 2>&1
}
# The line that starts the service detached from the terminal, as root.
start_line="runuser -u tavrel -- setsid -f sh -c 'umask 007; exec $program -service </dev/null >>$folder/service.out 2>&1'"
said=$(said postinst configure)
case "$said" in
    *"Before its first start, make its task database and set the Sorvex Server's address, as root"*"sqlite3 $folder/TaskDB.mdb"*'"BaseUrl"=sz:"http://sorvex.example/sorvex/cgi/"'*"cat >>$folder/registry.hive"*"Then start it, as root, detached"*"$start_line") ;;
    *) fail "a fresh install without systemd does not give the first steps and the line that starts the service: $said" ;;
esac
case "$said" in *sudo*) fail "a fresh install names sudo, which a computer may lack: $said" ;; esac
# Installed again over a folder that kept its settings: only the start.
printf '%s\n' '[HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\SorvexTavrelService\Preferences]' \
    '"BaseUrl"=sz:"http://sorvex.example/sorvex/cgi/"' >"$folder/registry.hive"
said=$(said postinst configure)
case "$said" in
    *"$folder, kept from an earlier installation, holds its settings: start it, as root, with:"*"$start_line") ;;
    *) fail "a reinstall over a kept folder does not give the line that starts the service: $said" ;;
esac
case "$said" in *"task database"*) fail "a reinstall over a kept folder asks to set up the task database: $said" ;; esac
# The same after "apt remove": preinst is told "install", postinst the old version.
said "preinst" install 1.0.0 1.0.1 >/dev/null
said=$(said postinst configure 1.0.0)
case "$said" in
    *"$folder, kept from an earlier installation, holds its settings: start it, as root, with:"*"$start_line") ;;
    *) fail "a reinstall after a removal without systemd does not give the line that starts the service: $said" ;;
esac
rm "$folder/registry.hive"
said=$(told postinst configure 1.0.0)
[ -z "$said" ] || fail "an upgrade without systemd and without a running service says: $said"
cp "$(command -v sleep)" "$program"
"$program" 600 &
hand=$!
trap 'kill "$hand" 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ "$(readlink "/proc/$hand/exe")" = "$program" ] && break; sleep 0.05; done
said=$(told prerm remove)
case "$said" in *"process $hand) is still running"*) ;; *) fail "a removal without systemd does not say that process $hand still runs: $said" ;; esac
# dpkg replaces the program on an upgrade: the running one is the old one.
rm "$program" && cp "$(command -v sleep)" "$program"
said=$(told postinst configure 1.0.0)
case "$said" in
    *"process $hand) still runs the old programs"*"$start_line") ;;
    *) fail "an upgrade without systemd does not say that process $hand must be started again: $said" ;;
esac

# A purge while the hand-started service still runs on the removed program
# keeps its folder and says what to do; once it is stopped, a purge removes it.
echo "the task database" >"$folder/TaskDB.mdb"
rm "$program"
said=$(told postrm purge)
case "$said" in
    *"$folder is kept: process $hand still works in it"*"kill $hand"*"rm -rf $folder"*) ;;
    *) fail "a purge under a running hand-started service does not say that process $hand holds $folder: $said" ;;
esac
[ -s "$folder/TaskDB.mdb" ] || fail "a purge removed $folder under the running service"
kill "$hand"
wait "$hand" 2>/dev/null || true
trap 'rm -rf "$work"' EXIT
said=$(told postrm purge)
[ -z "$said" ] || fail "a purge with nothing running says: $said"
[ ! -e "$folder" ] || fail "a purge with nothing running left $folder"
echo "maintainer scripts test passed"
