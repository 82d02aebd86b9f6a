#!/bin/bash
# The installed package started as its menu entry starts it (the entry's
# Exec line, in the user's home, as the entry sets no working folder) by a
# normal user in a session of their own, on an X server of its own: a bare
# name typed in Save lands in the user's home, and F1 on Open shows the Open
# page in lhelp; started again in an empty folder, F1 still shows it and the
# folder stays empty. Run as root, the user is one made for the test (home
# in the test's folder) and removed at the end; otherwise it is the current
# user with a new home. Every wait is bounded. With ORVEL_E2E_SHOTS set to a
# folder, screenshots of each step are left there.
#   installed_e2e.sh ROOT     (ROOT holds the installed usr/)
set -u
root=$(realpath "$1")
. "$(dirname "$0")/x_session.sh"
shots=${ORVEL_E2E_SHOTS:-}
shot() {
    [ -n "$shots" ] && import -window root "$shots/$1.png"
    return 0
}

desktop=$root/usr/share/applications/orvelwords.desktop
[ -f "$desktop" ] || fail "no menu entry in $root"
# The launcher replaces field codes (%f, %U ...) by the files given: none.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$desktop" | head -n1 | sed 's/ *%[fFuUdDnNickvm]//g')"
[ "${#command[@]}" -gt 0 ] || fail "the menu entry has no Exec line"

home=$work/home run=$work/run empty=$work/empty
mkdir -m 0700 "$home" "$run" "$empty" || fail "no folders for the user"
user='' uid=$(id -u) gid=$(id -g)
if [ "$uid" -eq 0 ]; then
    user=orvel-e2e-$$
    useradd --home-dir "$home" --no-create-home --shell /usr/sbin/nologin --user-group "$user" ||
        fail "useradd failed"
    uid=$(id -u "$user") gid=$(id -g "$user")
    chown "$uid:$gid" "$home" "$run" "$empty"
    chmod 0711 "$work"  # the user passes through to its folders only
fi
on_cleanup() {
    # Everything the user runs is ended first: userdel refuses a user
    # whose programs still run.
    local pid
    for pid in "${stop_pids[@]}" $app_pid; do
        kill "$pid" 2>/dev/null
        until_ok 10 eval '! kill -0 "$pid"'
    done
    [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null
    app_pid='' stop_pids=()
    [ -n "$user" ] && { userdel "$user" || echo "userdel $user failed" >&2; }
}

start_x
# launch FOLDER: starts the menu entry's command as the user, in FOLDER, with
# the environment of a fresh session and the installed programs first in
# PATH; waits for its window, whose id goes to main.
launch() {
    local as_user=()
    [ -n "$user" ] && as_user=(setpriv --reuid="$uid" --regid="$gid" --init-groups)
    (cd "$1" && exec "${as_user[@]}" env -i HOME="$home" USER="${user:-$(id -un)}" \
        LOGNAME="${user:-$(id -un)}" PATH="$root/usr/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$run" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "${command[@]}") \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 30 window_shown 'Process Bible to Unique Word List' ||
        fail "the window did not appear (started in $1)"
    main=$(window_named 'Process Bible to Unique Word List')
}
# f1_shows_open WHEN: F1 on Open shows the Open page in a viewer of the
# user's, with no error box; the viewer's pid goes to viewer.
f1_shows_open() {
    f1_on 570 263
    until_ok 20 viewer_showing 'Open' || fail "F1 on Open $1 did not show the Open page"
    sleep 0.5
    no_error_box || fail "an error box came up $1"
    viewer=$(xdotool getwindowpid "$(window_named 'Open')")
    stop_pids+=("$viewer")
    [ "$(stat -c %u "/proc/$viewer")" = "$uid" ] || fail "the viewer is not the user's"
}
end_viewer() {
    kill "$viewer"
    until_ok 10 window_gone 'Open' || fail "the viewer did not end"
}

launch "$home"
# The focus starts in the input pane.
xdotool windowfocus --sync "$main" 2>/dev/null
xdotool type --delay 10 'lamp Oil lamp LAMP oil'
wait_idle || fail "the program did not settle after typing"
xdotool mousemove --window "$main" 564 311 sleep 0.1 click 1  # Process
sleep 0.3
wait_idle || fail "the program did not settle after Process"
xdotool mousemove --window "$main" 570 600 sleep 0.1 click 1  # Save
use_dialog 'Save file as' 'my words.txt' || fail "save dialog"
saved=$home/'my words.txt'
until_ok 10 test -e "$saved" || fail "a bare name in Save did not land in the home folder"
printf 'LAMP\r\nOil\r\nlamp\r\noil\r\n' | cmp -s - "$saved" || fail "the saved list is wrong"
[ "$(stat -c %u "$saved")" = "$uid" ] || fail "the saved file is not the user's"
f1_shows_open "from the home folder"
shot 1-installed-home
end_viewer
xdotool windowfocus --sync "$main" 2>/dev/null
close_with_alt_c "(started in the home folder)"

launch "$empty"
f1_shows_open "from an empty folder"
shot 2-installed-empty
end_viewer
xdotool windowfocus --sync "$main" 2>/dev/null
close_with_alt_c "(started in an empty folder)"
left=$(find "$empty" -mindepth 1 | head -n 5)
[ -z "$left" ] || fail "the program wrote into its working folder: $left"
echo "PASS: the menu entry's '${command[*]}' as ${user:-$(id -un)}: a bare name saved into the home, F1 showed the Open page from the home and from an empty folder"
