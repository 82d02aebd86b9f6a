#!/bin/bash
# F1 in the real program on an X server of its own, with the build's help
# file and viewer, as a new user meets them: the program runs in an empty
# folder (as from the menu, in the home folder) and finds the help file
# beside itself. F1 on Open shows the Open page
# in lhelp and no error box; F1 on Save shows the Save page in the same
# viewer; closing the viewer ends it and removes its endpoint, and the next
# F1 starts a new one. Every wait is bounded. With ORVEL_E2E_SHOTS set to a
# folder, screenshots of each step are left there.
#   help_e2e.sh PROGRAM
set -u
program=$1
folder=$(dirname "$program")
. "$(dirname "$0")/x_session.sh"
shot() {
    [ -n "${ORVEL_E2E_SHOTS:-}" ] && import -window root "$ORVEL_E2E_SHOTS/$1.png"
    return 0
}

[ -f "$folder/DadUR/trial.ldp.chm" ] || fail "no help file beside the program"
[ -x "$folder/lhelp" ] || fail "no viewer beside the program"

start_x
# The channel's endpoints live in the session's runtime folder: one of the
# test's own, closed to others as a session's is.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 0700 "$XDG_RUNTIME_DIR" || fail "no runtime folder"

endpoint_gone() { ! ls "$XDG_RUNTIME_DIR"/*_lhlpctl_* 2>/dev/null | grep -qv 'client$'; }

mkdir "$work/empty" && cd "$work/empty" || fail "no empty working folder"
start_program "$program"

f1_on 570 263  # Open
until_ok 20 viewer_showing 'Open' || fail "F1 on Open did not show the Open page"
sleep 0.5
no_error_box || fail "an error box came up"
viewer=$(window_named 'Open')
first_pid=$(xdotool getwindowpid "$viewer")
stop_pids+=("$first_pid")
shot 1-open

f1_on 570 600  # Save
until_ok 20 viewer_showing 'Save' || fail "F1 on Save did not show the Save page"
[ "$(window_named 'Save')" = "$viewer" ] || fail "the Save page is in another window"
kill -0 "$first_pid" 2>/dev/null || fail "the first viewer ended"
no_error_box || fail "an error box came up"
shot 2-save

# Closing the viewer ends it and takes its endpoint away.
xdotool windowfocus --sync "$viewer" 2>/dev/null
xdotool key ctrl+w
until_ok 10 bash -c "! kill -0 $first_pid" || fail "the viewer did not end when closed"
until_ok 5 endpoint_gone || fail "the viewer left its endpoint behind"

f1_on 570 263
until_ok 20 viewer_showing 'Open' || fail "F1 after closing the viewer did not show Open"
second_pid=$(xdotool getwindowpid "$(window_named 'Open')")
stop_pids+=("$second_pid")
[ "$second_pid" != "$first_pid" ] || fail "no new viewer was started"
no_error_box || fail "an error box came up"
shot 3-again
echo "OK: Open, then Save in viewer $first_pid; after closing it, Open in viewer $second_pid"
