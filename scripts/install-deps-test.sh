#!/usr/bin/env bash
# install-deps.sh run by an account that is not root, on a computer without
# sudo, with a package missing: one line says what to run as root, and the
# script ends with status 1 (not "sudo: command not found", 127).
# Runs as root (it runs the script as "nobody"); exits 77 (skipped) otherwise.
set -u
source_dir=$(cd "${1:?usage: install-deps-test.sh SOURCE_DIR}" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "SKIPPED: needs root to run the script as another account"; exit 77; }
id nobody >/dev/null 2>&1 || { echo "SKIPPED: no account nobody"; exit 77; }
work=$(mktemp -d /tmp/install-deps-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A PATH with the tools the script uses and no sudo; dpkg knows every package
# but one.
mkdir "$work/bin"
for tool in env bash grep id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
cat >"$work/bin/dpkg-query" <<'EOS'
#!/bin/bash
[ "${!#}" = faketime ] && exit 1
printf 'install ok installed'
EOS
chmod 755 "$work/bin/dpkg-query"
cp "$source_dir/scripts/install-deps.sh" "$work/install-deps.sh"
chmod 755 "$work/install-deps.sh"
status=0
runuser -u nobody -- env -i PATH="$work/bin" HOME=/ "$work/bin/bash" "$work/install-deps.sh" \
    >"$work/out" 2>&1 </dev/null || status=$?
cat "$work/out"
[ "$status" -eq 1 ] || fail "the script ended with status $status"
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "not one line"
grep -q 'run, as root, "apt-get update && apt-get install -y --no-install-recommends faketime"' "$work/out" ||
    fail "the line does not say what to run as root"
grep -q "command not found" "$work/out" && fail "a command was not found"
echo "install-deps without root and sudo says what to run as root"
