#!/bin/bash
# Starts an X server of its own, runs the real program on it and uses it as a
# person would: Open a file through the dialog, press Process, Save through
# the dialog, compare the saved list with the command-line tool's, and close
# the window with Alt+C. Every wait is bounded.
set -u
program=$1
cli=$2
. "$(dirname "$0")/x_session.sh"
start_x

# The input: CR LF and LF lines, quotes, repeats in other cases, a line far
# wider than the pane, a byte that is not UTF-8, and more than 100 lines.
input="$work/input text.txt"
{
    printf 'Gen 1:1 In the beginning God created the heaven and the earth.\r\n'
    printf 'And the earth was without form, and void; "and darkness was" upon\n'
    printf 'THE face of the deep. LORD\x27S don\x27t well-favoured caf\xe9\r\n'
    for i in $(seq 1 150); do printf 'line %d Zion zion ZION lamp Lamp\n' "$i"; done
    printf 'wide'; for i in $(seq 1 200); do printf ' word%d' "$i"; done; printf '\n'
    printf 'Selah. [A Psalm] _under_score\n'
} >"$input"
"$cli" "$input" >"$work/expected" || fail "orvelwords-cli failed"
[ -s "$work/expected" ] || fail "empty expected list"

cd "$work" || fail "no work folder"
start_program "$program"

geometry=$(xdotool getwindowgeometry "$main")
echo "$geometry"
echo "$geometry" | grep -q 'Geometry: 1096x683' || fail "client area is not 1096x683"
# The designed place (1628, 1) does not fit 1920 pixels: it moves left.
echo "$geometry" | grep -q 'Position: 824,1 ' || fail "window not placed wholly on the screen"

click() {  # click on the main window at client coordinates
    xdotool mousemove --window "$main" "$1" "$2" sleep 0.1 click 1
}
# use_dialog TITLE PATH: waits for the dialog, types the path, accepts it.
use_dialog() {
    until_ok 20 window_shown "$1" || return 1
    local dialog
    dialog=$(window_named "$1")
    sleep 0.3
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 10 "$2"
    sleep 0.2
    xdotool key Return
    until_ok 20 window_gone "$1"
}

click 570 263  # Open
# Both dialogs start in the working folder: a name is enough, as a person
# would type it. (A whole path would also make the dialog list and watch
# every folder on the way, and a busy /tmp keeps it working.)
use_dialog 'Open existing file' "$(basename "$input")" || fail "open dialog"

# wait_idle: waits until the program has used no processor time for a
# while, as a person waits for the counters to settle. Nothing is disabled
# during a run, so a Save clicked while Process still runs would save what the
# output pane holds at that moment; on a loaded machine that can take a while.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null; }
wait_idle() {
    local end=$((SECONDS + 30)) last now quiet=0
    last=$(cpu_ticks)
    while [ $SECONDS -lt $end ]; do
        sleep 0.2
        now=$(cpu_ticks)
        if [ $((now - last)) -le 1 ]; then
            quiet=$((quiet + 1))
            [ $quiet -ge 4 ] && return 0
        else
            quiet=0
        fi
        last=$now
    done
    return 1
}

saved="$work/list out"
wait_idle || fail "the program did not settle after Open"
click 564 311  # Process: a few hundred lines take milliseconds
sleep 0.3
wait_idle || fail "the program did not settle after Process"
click 570 600  # Save
use_dialog 'Save file as' "$(basename "$saved")" || fail "save dialog"
until_ok 10 test -e "$saved" || fail "nothing saved"
cmp "$work/expected" "$saved" || fail "the saved list is not the expected list"

# Alt+C closes the window and the program ends with status 0.
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool key --clearmodifiers alt+c
for _ in $(seq 1 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Alt+C"
wait "$app_pid"
status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status"
echo "PASS: $(wc -l <"$saved") words saved and matched"
