#!/bin/bash
# The Windows program under wine's X11 driver on an X server of its own, used
# as a person would: Open a file through the dialog, Process, Save through
# the dialog, the saved list compared byte for byte with the Linux tool's,
# Alt+C; once at 96 and once at 144 pixels per inch, with a screenshot of
# each in the output folder; and F1 on Open and on Save showing their pages
# in one lhelp window.
#   window_e2e_wine.sh PROGRAM-FOLDER LINUX-CLI OUTPUT-FOLDER
# The wine prefix is new and sees one drive only, D:, which holds a copy of
# PROGRAM-FOLDER and the test's files: the program finds nothing it does not
# bring. ORVEL_WINE_DLL_FOLDERS (colon-separated) are copied in beside it:
# the Qt DLLs for a build folder, nothing for an unpacked download.
set -u
source_folder=$1
cli=$2
shots=$3
work=$(mktemp -d)
xvfb_pid=
app_pid=
mkdir -p "$shots"

cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
    [ -n "${DISPLAY:-}" ] && import -display "$DISPLAY" -window root "$shots/failure.png" 2>/dev/null &&
        echo "  screen at the failure: $shots/failure.png" >&2
    exit 1
}
until_ok() {  # until_ok SECONDS COMMAND...: retries COMMAND every 0.2 s
    local end=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
until_ok 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

# The disk the program sees: its folder, and a folder to work in.
disk=$work/disk
mkdir -p "$disk/work"
cp -r "$source_folder" "$disk/program"
IFS=: read -r -a extra <<<"${ORVEL_WINE_DLL_FOLDERS:-}"
for folder in "${extra[@]}"; do
    [ -n "$folder" ] && cp -r "$folder"/. "$disk/program/"
done
[ -f "$disk/program/orvelwords.exe" ] || fail "no orvelwords.exe in $source_folder"

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
wine wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || fail "wineboot failed"
wineserver -w
# Frames and title bars drawn by wine itself, as no window manager runs;
# Windows' fonts, which Debian's wine does not load by itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
rm -f "$WINEPREFIX/dosdevices/z:"
ln -s "$disk" "$WINEPREFIX/dosdevices/d:"
wineserver -k
wineserver -w

window_named() {  # the id of the visible window with exactly this title
    timeout 5 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1
}
window_shown() { [ -n "$(window_named "$1")" ]; }
window_gone() { [ -z "$(window_named "$1")" ]; }
use_dialog() {  # use_dialog TITLE NAME: waits for the dialog, types the name, accepts it
    until_ok 30 window_shown "$1" || return 1
    local dialog
    dialog=$(window_named "$1")
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 "$2"
    sleep 0.3
    xdotool key Return
    until_ok 30 window_gone "$1"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat" 2>/dev/null; }
# wait_idle: until the program has used under a quarter of a core for a
# second. It never goes quite idle: the Windows style animates a progress bar
# that stands between its ends, which costs more the larger the screen's
# resolution.
wait_idle() {
    local end=$((SECONDS + 60)) last now quiet=0
    last=$(cpu_ticks)
    while [ $SECONDS -lt $end ]; do
        sleep 0.2
        now=$(cpu_ticks)
        if [ $((now - last)) -le 5 ]; then
            quiet=$((quiet + 1))
            [ $quiet -ge 5 ] && return 0
        else
            quiet=0
        fi
        last=$now
    done
    return 1
}

# The input: CR LF and LF lines, quotes, repeats in other cases, a byte that
# is not UTF-8, letters of other scripts, and more than 100 lines.
input="$disk/work/input text.txt"
{
    printf 'Gen 1:1 In the beginning God created the heaven and the earth.\r\n'
    printf 'And the earth was without form, and void; "and darkness was" upon\n'
    printf 'THE face of the deep. LORD\x27S don\x27t well-favoured caf\xe9 \xc3\xa9t\xc3\xa9\r\n'
    for i in $(seq 1 150); do printf 'line %d Zion zion ZION lamp Lamp\n' "$i"; done
    printf 'wide'; for i in $(seq 1 200); do printf ' word%d' "$i"; done; printf '\n'
    printf 'Selah. [A Psalm] _under_score\n'
} >"$input"
LC_ALL=C.UTF-8 "$cli" "$input" >"$work/expected" || fail "the Linux tool failed"

# one_use DPI: sets the screen's resolution, starts the program, opens,
# processes, saves, compares, takes a screenshot and closes it with Alt+C.
one_use() {
    local dpi=$1 main geometry saved="$disk/work/list $1.txt"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    (cd "$disk/work" && exec env LC_ALL=C.UTF-8 wine 'D:\program\orvelwords.exe') \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 60 window_shown 'Process Bible to Unique Word List' ||
        fail "the window did not appear at $dpi dpi"
    main=$(window_named 'Process Bible to Unique Word List')
    wait_idle || fail "the program did not settle after starting at $dpi dpi"
    geometry=$(xdotool getwindowgeometry "$main")
    echo "$dpi dpi: $geometry" | tr '\n' ' '
    echo
    # The client area is 1096 x 683 scaled by dpi / 96 (683 x 1.5 = 1024.5
    # goes to the even 1024); wine's frame and title bar add a few pixels.
    local size width height client_width=1096 client_height=683
    [ "$dpi" -eq 144 ] && client_width=1644 client_height=1024
    size=$(echo "$geometry" | sed -n 's/.*Geometry: \([0-9]*x[0-9]*\).*/\1/p')
    width=${size%x*} height=${size#*x}
    { [ "$width" -ge "$client_width" ] && [ "$width" -le $((client_width + 16)) ] &&
        [ "$height" -ge "$client_height" ] && [ "$height" -le $((client_height + 48)) ]; } ||
        fail "window of $size at $dpi dpi: its client area is not ${client_width}x$client_height"

    # Keys, as the frame that wine draws moves the client area: the focus
    # starts in the input pane; Tab order: output pane, Open, Save, Close,
    # Process.
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --clearmodifiers Tab Tab space
    use_dialog 'Open existing file' "$(basename "$input")" || fail "open dialog at $dpi dpi"
    wait_idle || fail "the program did not settle after Open"
    xdotool key --clearmodifiers Tab Tab Tab space  # Open -> Save -> Close -> Process
    sleep 0.3
    wait_idle || fail "the program did not settle after Process"
    import -window root "$shots/window-$dpi-dpi.png" 2>/dev/null
    xdotool key --clearmodifiers shift+Tab shift+Tab space  # Process -> Close -> Save
    use_dialog 'Save file as' "$(basename "$saved")" || fail "save dialog at $dpi dpi"
    until_ok 20 test -e "$saved" || fail "nothing saved at $dpi dpi"
    cmp "$work/expected" "$saved" || fail "the saved list is not the Linux tool's at $dpi dpi"

    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --clearmodifiers alt+c
    for _ in $(seq 1 150); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end after Alt+C at $dpi dpi"
    wait "$app_pid"
    local status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status at $dpi dpi"
}

# help_use: started from its own folder, where DadUR\trial.ldp.chm lies, the
# program shows the Open page in lhelp on F1 on Open, then the Save page in
# the same viewer on F1 on Save.
help_use() {
    local main viewer
    (cd "$disk/program" && exec env LC_ALL=C.UTF-8 wine 'D:\program\orvelwords.exe') \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 60 window_shown 'Process Bible to Unique Word List' || fail "the window did not appear"
    main=$(window_named 'Process Bible to Unique Word List')
    wait_idle || fail "the program did not settle after starting"
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --clearmodifiers Tab Tab F1  # on Open
    until_ok 60 window_shown Open || fail "F1 on Open: no viewer window titled Open"
    viewer=$(window_named Open)
    sleep 1
    import -window root "$shots/help-open.png" 2>/dev/null
    for title in 'Help Viewer Error' 'There is no help database installed for this topic'; do
        window_shown "$title" && fail "F1 on Open: a box titled \"$title\""
    done
    # The viewer is in front now: a click on the program's title bar brings
    # it back, with the focus where it was.
    xdotool mousemove --window "$main" 300 10 click 1
    sleep 0.5
    xdotool key --clearmodifiers Tab F1  # on Save
    until_ok 30 window_shown Save || fail "F1 on Save: the viewer did not show the Save page"
    [ "$(window_named Save)" = "$viewer" ] || fail "F1 on Save: a second viewer window"
    xdotool mousemove --window "$main" 300 10 click 1
    sleep 0.5
    xdotool key --clearmodifiers alt+c
    until_ok 15 eval '! kill -0 "$app_pid"' || fail "the program did not end after Alt+C"
    wait "$app_pid"
    app_pid=
}

one_use 96
help_use
one_use 144
echo "PASS: $(wc -l <"$work/expected") words saved and matched at 96 and 144 dpi, F1 showed the help pages; screenshots in $shots"
