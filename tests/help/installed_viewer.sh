#!/bin/bash
# Runs a help test as it runs on a machine where the program is installed: a
# viewer called lhelp that starts and never answers is first on PATH. The
# test must pass all the same (every test that runs a viewer builds its own
# PATH), and leave no process and no file behind: afterwards no process
# carries this run's mark in its environment, and the temporary and runtime
# folders given to the test are empty.
#   installed_viewer.sh TEST_PROGRAM [ARGUMENTS...]
set -u
work=$(mktemp -d) || exit 1
mkdir "$work/bin" "$work/tmp"
mkdir -m 0700 "$work/run"
printf '#!/bin/sh\nexec sleep 600\n' >"$work/bin/lhelp"
chmod +x "$work/bin/lhelp"
mark=$(basename "$work")

# The processes other than this script that carry the mark.
marked() {
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = $$ ] && continue
        grep -qaz -x "ORVEL_INSTALLED_VIEWER_RUN=$mark" "$environ" 2>/dev/null && echo "$pid"
    done
}

ORVEL_INSTALLED_VIEWER_RUN=$mark PATH="$work/bin:$PATH" TMPDIR="$work/tmp" \
    XDG_RUNTIME_DIR="$work/run" "$@"
status=$?
# grep itself does not carry the mark: it is not exported to this shell.
left=$(marked)
if [ -n "$left" ]; then
    echo "FAIL: processes left running: $left" >&2
    ps -o pid,args -p "$(echo $left | tr ' ' ,)" >&2
    kill -9 $left 2>/dev/null
    status=1
fi
if [ -n "$(find "$work/tmp" "$work/run" -mindepth 1)" ]; then
    echo "FAIL: files left behind:" >&2
    find "$work/tmp" "$work/run" -mindepth 1 >&2
    status=1
fi
rm -rf "$work"
exit $status
