#!/usr/bin/env bash
# scripts/setup installs only what is missing: with every package there it
# runs neither apt-get nor sudo; with some missing it installs exactly those,
# through sudo for a user and directly as root. dpkg-query, apt-get, sudo and
# id are stand-ins that answer from the environment and write down how they
# were called.
#   setup_test.sh SOURCE-DIR
set -euo pipefail
setup=$1/scripts/setup
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for package; do :; done
for missing in $STUB_MISSING; do
    [ "$missing" = "$package" ] && exit 1
done
printf 'install ok installed'
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUB_LOG"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "sudo $*" >>"$STUB_LOG"
exec "$@"
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$STUB_UID"
STUB
chmod +x "$work/bin"/*

status=0
# case: user id, packages missing, options; then the calls expected, one a line
check() {
    local name=$1 uid=$2 missing=$3 options=$4 expected=$5
    : >"$work/log"
    env PATH="$work/bin:/usr/bin:/bin" STUB_LOG="$work/log" STUB_UID="$uid" \
        STUB_MISSING="$missing" bash "$setup" $options >/dev/null 2>&1 || {
        echo "$name: scripts/setup failed"
        status=1
    }
    if [ "$(cat "$work/log")" != "$expected" ]; then
        echo "$name: called"
        cat "$work/log"
        echo "instead of"
        echo "$expected"
        status=1
    fi
}
check "everything there" 1000 "" "" ""
check "everything there, every option" 1000 "" "--windows --fuzz --arm64" ""
check "two missing, as a user" 1000 "tmux clang-format" "" "sudo apt-get update -q
apt-get update -q
sudo apt-get install -y -q --no-install-recommends tmux clang-format
apt-get install -y -q --no-install-recommends tmux clang-format"
check "one missing, as root" 0 "wine" "--windows" "apt-get update -q
apt-get install -y -q --no-install-recommends wine"
check "an option's package only when asked" 0 "qemu-user-static" "--fuzz" ""
exit $status
