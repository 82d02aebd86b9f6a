#!/bin/bash
# The real window under a window manager (openbox), as desktops show it: on
# screens of several sizes and scales, some with a taskbar's strip kept free
# at the bottom, the window's frame starts at the designed corner when the
# whole frame fits there, lies wholly on the available area whenever it fits
# on it, and always has its title bar there. The desktop's own font comes in
# through Qt's GTK theme where that is installed. With OUTPUT-FOLDER, a
# screenshot of each case goes there.
#   window_frame_e2e.sh PROGRAM [OUTPUT-FOLDER]
set -u
program=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/x_session.sh"
wm_pid=

# A home of its own, whose GTK font is larger than Qt's default.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/cache
mkdir -p "$XDG_CONFIG_HOME/gtk-3.0"
printf '[Settings]\ngtk-font-name=DejaVu Sans 11\n' >"$XDG_CONFIG_HOME/gtk-3.0/settings.ini"

stop_session() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    app_pid= wm_pid= xvfb_pid=
}

client_geometry() {  # x y width height of the window's client area, on the screen
    xwininfo -id "$main" | awk -F: '/Absolute upper-left X/ {x=$2} /Absolute upper-left Y/ {y=$2}
        /Width/ {w=$2} /Height/ {h=$2} END {print x+0, y+0, w+0, h+0}'
}
frame_extents() {  # left right top bottom
    xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,
}

# one_case SCREEN SCALE TASKBAR-HEIGHT
one_case() {
    local screen=$1 scale=$2 bar=$3 name="$1-scale-$2${3:+-bar-$3}"
    rm -f "$work/display"
    start_x "$screen"
    printf '<openbox_config xmlns="http://openbox.org/3.4/rc"><margins><top>0</top><bottom>%s</bottom><left>0</left><right>0</right></margins></openbox_config>\n' \
        "$bar" >"$work/rc.xml"
    openbox --config-file "$work/rc.xml" >"$work/wm.log" 2>&1 &
    wm_pid=$!
    until_ok 20 sh -c 'xprop -root _NET_WORKAREA | grep -q "= "' || fail "$name: openbox did not start"
    (cd "$work" && exec env QT_SCALE_FACTOR="$scale" QT_QPA_PLATFORMTHEME=gtk3 "$program") \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 30 window_shown 'Process Bible to Unique Word List' || fail "$name: no window"
    main=$(window_named 'Process Bible to Unique Word List')
    until_ok 20 sh -c "xprop -id $main _NET_FRAME_EXTENTS | grep -q '= '" || fail "$name: not framed"
    # Settled: the same place twice, half a second apart.
    local last= now
    for _ in $(seq 1 40); do
        sleep 0.5
        now="$(client_geometry) $(frame_extents)"
        [ "$now" = "$last" ] && break
        last=$now
    done
    read -r cx cy cw ch left right top bottom <<<"$now"
    read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | tr -d ,)
    local fx=$((cx - left)) fy=$((cy - top)) fw=$((cw + left + right)) fh=$((ch + top + bottom))
    echo "$name: frame ${fw}x$fh at $fx,$fy; available ${ww}x$wh at $wx,$wy"
    [ -n "$shots" ] && import -window root "$shots/frame-$name.png" 2>/dev/null
    # The title bar: on the available area, left edge and all.
    { [ "$fy" -ge "$wy" ] && [ $((fy + top)) -le $((wy + wh)) ] && [ "$fx" -ge "$wx" ] &&
        [ "$fx" -lt $((wx + ww)) ]; } || fail "$name: the title bar is off the available area"
    if [ "$fw" -le "$ww" ]; then
        [ $((fx + fw)) -le $((wx + ww)) ] || fail "$name: the frame runs past the right edge"
    fi
    if [ "$fh" -le "$wh" ]; then
        [ $((fy + fh)) -le $((wy + wh)) ] || fail "$name: the frame runs past the bottom edge"
    fi
    # Where the frame fits at the designed corner (1628, 1), it is there,
    # within the rounding of the scale.
    if [ $((1628 + fw)) -le $((wx + ww)) ] && [ $((1 + fh)) -le $((wy + wh)) ]; then
        { [ $((fx - 1628)) -le 2 ] && [ $((1628 - fx)) -le 2 ] && [ "$fy" -le 3 ]; } ||
            fail "$name: the frame is not at the designed corner"
    fi
    stop_session
}

one_case 2800x1100 1 0
one_case 1280x800 1 0
one_case 1366x768 1.25 0
one_case 1920x1080 1 40
one_case 1920x1080 1.5 40
one_case 2560x1600 1.5 0
one_case 2560x1600 2 0
echo "PASS: the frame lies on the screen with its title bar in every case${shots:+; screenshots in $shots}"
