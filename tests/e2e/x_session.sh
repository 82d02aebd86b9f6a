# What the end-to-end scripts share, sourced by them: a work folder, an X
# server of its own, bounded waits, windows found by their titles, and a
# cleanup that ends everything started here. A script sets app_pid to the
# program it starts and adds any other process to stop_pids.
work=$(mktemp -d)
xvfb_pid=
app_pid=
stop_pids=()

cleanup() {
    declare -F on_cleanup >/dev/null && on_cleanup  # a script's own last steps
    for pid in "${stop_pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
# fail MESSAGE: ends the test; with shots set to a folder, the screen at that
# moment goes there as failure.png.
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
    if [ -n "${shots:-}" ] && [ -n "${DISPLAY:-}" ] &&
        import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null; then
        echo "  the screen at the failure: $shots/failure.png" >&2
    fi
    exit 1
}
# until_ok SECONDS COMMAND...: retries COMMAND every 0.2 s until it succeeds.
until_ok() {
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.2
    done
}

# start_x [WIDTHxHEIGHT]: an X server of its own (default 1920x1080). The
# server picks a free display number and writes it to fd 3.
start_x() {
    Xvfb -displayfd 3 -screen 0 "${1:-1920x1080}x24" -dpi 96 -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    until_ok 20 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
}

window_named() {  # prints the id of the visible window with exactly this title
    timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
window_shown() { [ -n "$(window_named "$1")" ]; }
window_gone() { [ -z "$(window_named "$1")" ]; }

# start_program PROGRAM: starts it in the current folder and waits for its
# window, whose id goes to main.
start_program() {
    "$1" >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 30 window_shown 'Process Bible to Unique Word List' ||
        fail "the window did not appear"
    main=$(window_named 'Process Bible to Unique Word List')
}

# use_dialog TITLE NAME: waits for the dialog, types the name, accepts it.
use_dialog() {
    until_ok 30 window_shown "$1" || return 1
    local dialog
    dialog=$(window_named "$1")
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 10 "$2"
    sleep 0.3
    xdotool key Return
    until_ok 30 window_gone "$1"
}

# wait_idle [SECONDS [TICKS]]: waits until the program has used at most TICKS
# hundredths of a second of processor time (default 1) in each 0.2 s for
# 0.8 s, as a person waits for the counters to settle; at most SECONDS
# (default 30). Nothing is disabled during a run, so a Save clicked while
# Process still runs would save what the output pane holds at that moment;
# on a loaded machine that can take a while.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null; }
wait_idle() {
    local end=$((SECONDS + ${1:-30})) most=${2:-1} last now quiet=0
    last=$(cpu_ticks)
    while [ $SECONDS -lt $end ]; do
        sleep 0.2
        now=$(cpu_ticks)
        if [ $((now - last)) -le "$most" ]; then
            quiet=$((quiet + 1))
            [ $quiet -ge 4 ] && return 0
        else
            quiet=0
        fi
        last=$now
    done
    return 1
}

# close_with_alt_c [WHEN]: Alt+C on the focused main window ends the program
# with status 0 within 15 s; WHEN goes into the failure's message.
close_with_alt_c() {
    local when=${1:+ $1}
    xdotool key --clearmodifiers alt+c
    until_ok 15 eval '! kill -0 "$app_pid"' || fail "the program did not end after Alt+C$when"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status$when"
}

visible_windows() {  # the titles of the visible windows
    for id in $(timeout 5 xdotool search --onlyvisible --name '' 2>/dev/null); do
        xdotool getwindowname "$id" 2>/dev/null
    done
}
no_error_box() {
    ! visible_windows | grep -q -e 'Help Viewer Error' -e 'help database' \
        -e 'No viewer was found' -e '^orvelwords$'
}

# f1_on X Y: gives the button at client X, Y the focus without clicking it
# (pressed, then released away from it) and presses F1 there.
f1_on() {
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool mousemove --window "$main" "$1" "$2" sleep 0.1 mousedown 1 \
        mousemove --window "$main" 900 600 sleep 0.1 mouseup 1
    sleep 0.3
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key F1
}
viewer_showing() {  # viewer_showing TITLE: the viewer's window has this title
    window_shown "$1" && no_error_box
}
