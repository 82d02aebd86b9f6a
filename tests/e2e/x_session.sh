# What the end-to-end scripts share, sourced by them: a work folder, an X
# server of its own, bounded waits, windows found by their titles, and a
# cleanup that ends everything started here. A script sets app_pid to the
# program it starts and adds any other process to stop_pids.
work=$(mktemp -d)
xvfb_pid=
app_pid=
stop_pids=()

cleanup() {
    for pid in "${stop_pids[@]}"; do kill "$pid" 2>/dev/null; done
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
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

# The server picks a free display number and writes it to fd 3.
start_x() {
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi 96 -nolisten tcp 3>"$work/display" \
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
