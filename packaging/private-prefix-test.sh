#!/usr/bin/env bash
# private-prefix-test.sh BUILD_DIR
#
# "cmake --install BUILD_DIR --prefix PREFIX" into a prefix of one's own: by a
# user who may write nothing but that prefix (a real account of its own when
# the test runs as root, which also installs so itself), it installs every
# file of the prefix, says in one line that the logrotate file of /etc is
# skipped, writes nothing outside the prefix (neither /etc nor the build
# tree), and the programs it installs are stripped; a program installed so
# names TAVREL_HOME while the computer's program folder is missing, and works
# in the folder it names. From a build tree another account built (root's),
# which it cannot write its list of installed files into, the installation
# says to build one's own tree before it installs anything; into a prefix
# it cannot write (the system's, another account's), the installation says
# in one line how to install instead, before it installs anything. Exits 77
# (skipped) when it cannot run here.
set -euo pipefail

build=$(cd "${1:?usage: private-prefix-test.sh BUILD_DIR}" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for program in Tavrel TavrelService Pondrel service-unit; do
    [ -x "$build/bin/$program" ] || skip "$build/bin/$program is not built"
done
command -v readelf >/dev/null || skip "readelf is not installed"
unit=sorvex-tavrel-service.service
logrotate=/etc/logrotate.d/tavrel

# check_prefix WHO PREFIX OUTPUT: what an installation into PREFIX must have done.
check_prefix() {
    local who=$1 prefix=$2 output=$3 f
    for f in bin/Tavrel bin/TavrelService bin/Pondrel share/tavrel/help/index.html \
        share/tavrel/sql/tavrel-tables-sqlite.sql share/doc/tavrel/README.md lib/systemd/system/$unit; do
        [ -f "$prefix/$f" ] || fail "$who: $prefix/$f was not installed"
    done
    grep -qx "ExecStart=\"$prefix/bin/TavrelService\" -service" "$prefix/lib/systemd/system/$unit" ||
        fail "$who: the unit does not start $prefix/bin/TavrelService: $(grep ExecStart "$prefix/lib/systemd/system/$unit")"
    [ "$(grep -c "$logrotate" "$output")" -eq 1 ] && grep -q "Skipped: $logrotate" "$output" ||
        { cat "$output"; fail "$who: the installation does not say in one line that $logrotate is skipped"; }
    for f in Tavrel TavrelService Pondrel; do
        if readelf -S "$prefix/bin/$f" | grep -qE '\.(debug_info|symtab)\b'; then
            fail "$who: $prefix/bin/$f is not stripped"
        fi
    done
    ls "$build/packaging" | grep -q '^unit-' && fail "$who: the installation left its unit folder in $build/packaging"
    f=$(ls -A "$prefix/lib/systemd/system")
    [ "$f" = "$unit" ] || fail "$who: $prefix/lib/systemd/system holds: $f"
}

[ -e "$logrotate" ] && had_logrotate=yes || had_logrotate=

if [ "$(id -u)" -ne 0 ]; then
    work=$(mktemp -d /tmp/tavrel-private-prefix.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    echo "== cmake --install $build --prefix $work/prefix as $(id -un)"
    cmake --install "$build" --prefix "$work/prefix" >"$work/user.out" 2>&1 ||
        { cat "$work/user.out"; fail "cmake --install into a private prefix failed"; }
    check_prefix "$(id -un)" "$work/prefix" "$work/user.out"
    echo "private prefix test passed"
    exit 0
fi

# shellcheck source=../scripts/lab-accounts.sh
source "$(dirname "$0")/../scripts/lab-accounts.sh"
lab_test_begin private-prefix tvprefix 1
user=tvprefix1
home=$(getent passwd "$user" | cut -d: -f6)

# as_user COMMAND...: COMMAND as the account, under Debian's umask, with
# nothing of root's environment but PATH.
as_user() {
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env env HOME="$home" PATH="$PATH" \
        sh -c 'umask 022 && exec "$@"' sh "$@"
}

echo "== cmake --install $build --prefix $home/prefix as $user, from root's tree"
status=0
as_user cmake --install "$build" --prefix "$home/prefix" >"$work/other.out" 2>&1 || status=$?
[ "$status" -ne 0 ] || { cat "$work/other.out"; fail "$user installed from a tree it cannot write its manifest into, and it says it succeeded"; }
# CMake wraps the message's lines.
said=$(tr -s ' \n' '  ' <"$work/other.out")
grep -qF "Nothing was installed: cmake --install writes the list of what it installs (install_manifest.txt) into the build tree $build" <<<"$said" &&
    grep -qF "Build a tree of your own and install from it: cmake -S " <<<"$said" ||
    { cat "$work/other.out"; fail "$user's installation from root's tree does not say to build a tree of its own"; }
[ ! -e "$home/prefix" ] || fail "$user's failed installation from root's tree left $(find "$home/prefix" -type f | head -n 3)"

# The account's own build tree: this one, seen in a mount namespace through an
# overlay whose top folder (where cmake --install writes its manifest) is the
# account's; every folder below stays root's, so the installation may write
# nothing else of the tree.
mkdir "$work/upper" "$work/overlay-work"
: >"$work/upper/install_manifest.txt"  # one of root's there is the account's in its own tree
chown "$user" "$work/upper" "$work/upper/install_manifest.txt"
if unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$3" "$1"' sh \
    "$build" "$work/upper" "$work/overlay-work" 2>"$work/overlay.out"; then
    # A prefix the account cannot write: the system's, another account's.
    for prefix in /usr/local /root/tavrel-prefix; do
        echo "== cmake --install $build --prefix $prefix as $user"
        status=0
        unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$3" "$1" && shift 3 && exec "$@"' sh \
            "$build" "$work/upper" "$work/overlay-work" \
            setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env env HOME="$home" PATH="$PATH" \
            sh -c 'umask 022 && exec cmake --install "$0" --prefix "$1"' "$build" "$prefix" >"$work/unwritable.out" 2>&1 ||
            status=$?
        said=$(tr -s ' \n' '  ' <"$work/unwritable.out")
        [ "$status" -ne 0 ] && grep -qF "Nothing was installed: this account cannot write $prefix" <<<"$said" &&
            grep -qF "or into a prefix of your own: cmake --install $build --prefix \$HOME/tavrel" <<<"$said" ||
            { cat "$work/unwritable.out"; fail "$user's installation into $prefix does not end with the project's line"; }
        grep -q "Permission denied" "$work/unwritable.out" && { cat "$work/unwritable.out"; fail "a raw Permission denied"; }
        [ ! -e /root/tavrel-prefix ] || fail "the refused installation made /root/tavrel-prefix"
    done
    echo "== cmake --install $build --prefix $home/prefix as $user"
    unshare --mount sh -c 'mount -t overlay overlay -o "lowerdir=$1,upperdir=$2,workdir=$3" "$1" && shift 3 && exec "$@"' sh \
        "$build" "$work/upper" "$work/overlay-work" \
        setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env env HOME="$home" PATH="$PATH" \
        sh -c 'umask 022 && exec cmake --install "$0" --prefix "$1"' "$build" "$home/prefix" >"$work/user.out" 2>&1 ||
        { cat "$work/user.out"; fail "cmake --install into $user's own prefix failed"; }
    check_prefix "$user" "$home/prefix" "$work/user.out"
    found=$(find "$home/prefix" ! -user "$user" | head -n 3)
    [ -z "$found" ] || fail "$user's installation made what is not $user's: $found"
    found=$(cd "$work/upper" && find . -mindepth 1 ! -name install_manifest.txt | head -n 3)
    [ -z "$found" ] || fail "$user's installation wrote into the build tree: $found"
    # The computer's program folder is missing (no package, no install -d):
    # the installed program names TAVREL_HOME, and works in the folder it names.
    if [ ! -e /var/lib/tavrel ]; then
        status=0
        as_user "$home/prefix/bin/TavrelService" -install >"$work/nofolder.out" 2>&1 || status=$?
        [ "$status" -ne 0 ] && grep -q "does not exist" "$work/nofolder.out" &&
            grep -q "name a program folder of your own in TAVREL_HOME" "$work/nofolder.out" ||
            { cat "$work/nofolder.out"; fail "$user's installed program does not name TAVREL_HOME while /var/lib/tavrel is missing"; }
        as_user mkdir "$home/tavrel-home"
        as_user env TAVREL_HOME="$home/tavrel-home" "$home/prefix/bin/TavrelService" -install >"$work/ownfolder.out" 2>&1 ||
            { cat "$work/ownfolder.out"; fail "$user's installed program does not work in the folder TAVREL_HOME names"; }
        [ -f "$home/tavrel-home/registry.hive" ] || fail "-install in $home/tavrel-home registered nothing there"
    else
        echo "/var/lib/tavrel exists here: the message of a missing program folder is not tried"
    fi
else
    echo "no overlay can be mounted here ($(cat "$work/overlay.out")): the installation as $user is not tried"
fi

echo "== cmake --install $build --prefix $work/root-prefix as root"
cmake --install "$build" --prefix "$work/root-prefix" >"$work/root.out" 2>&1 ||
    { cat "$work/root.out"; fail "cmake --install into a private prefix failed for root"; }
check_prefix root "$work/root-prefix" "$work/root.out"
[ -n "$had_logrotate" ] || [ ! -e "$logrotate" ] || { rm -f "$logrotate"; fail "an installation into a private prefix wrote $logrotate"; }
echo "private prefix test passed"
