#!/bin/bash
# Starts an X server of its own, runs the real program on it and uses it as a
# person would: Open a file through the dialog, press Process, Save through
# the dialog, compare the saved list with the command-line tool's, and close
# the window with Alt+C; in a new, empty home, which holds nothing afterwards
# (no Qt settings of the dialogs). Every wait is bounded.
set -u
program=$1
cli=$2
. "$(dirname "$0")/x_session.sh"
start_x

# The input (fixtures/input.txt, shared with window_e2e_wine.sh): CR LF and
# LF lines, quotes, repeats in other cases, a line far wider than the pane, a
# byte that is not UTF-8, letters of other scripts, and more than 100 lines.
input="$work/input text.txt"
cp "$(dirname "$0")/fixtures/input.txt" "$input" || fail "no input fixture"
"$cli" "$input" >"$work/expected" || fail "orvelwords-cli failed"
[ -s "$work/expected" ] || fail "empty expected list"

# Caches (fonts) are the system's business, not the program's.
export HOME=$work/home XDG_CACHE_HOME=$work/cache
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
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
click 570 263  # Open
# Both dialogs start in the working folder: a name is enough, as a person
# would type it. (A whole path would also make the dialog list and watch
# every folder on the way, and a busy /tmp keeps it working.)
use_dialog 'Open existing file' "$(basename "$input")" || fail "open dialog"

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
close_with_alt_c
left=$(find "$HOME" -mindepth 1 | head -n 5)
[ -z "$left" ] || fail "the program wrote into the home folder: $left"
echo "PASS: $(wc -l <"$saved") words saved and matched"
