#!/bin/bash
# The Windows program under wine's X11 driver on an X server of its own, used
# as a person would: Open a file through the dialog, Process, Save through
# the dialog, the saved list compared byte for byte with the Linux tool's,
# Alt+C; once at 96 and once at 144 pixels per inch, with a screenshot of
# each in the output folder; and F1 on Open and on Save showing their pages
# in one lhelp window; and afterwards no Qt settings in the user's registry.
#   window_e2e_wine.sh PROGRAM-FOLDER LINUX-CLI OUTPUT-FOLDER
# The wine prefix is new and sees one drive only, D:, which holds a copy of
# PROGRAM-FOLDER and the test's files: the program finds nothing it does not
# bring.
set -u
source_folder=$1
cli=$2
shots=$3
mkdir -p "$shots"
. "$(dirname "$0")/x_session.sh"
on_cleanup() { [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null; }
start_x 2560x1600

# The disk the program sees: its folder, and a folder to work in.
disk=$work/disk
mkdir -p "$disk/work"
cp -r "$source_folder" "$disk/program"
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

# Under wine the program never goes quite idle: the Windows style animates a
# progress bar that stands between its ends, which costs more the larger the
# screen's resolution. A quarter of a core counts as settled.
settle() { wait_idle 60 5; }

# start_in FOLDER WHEN: starts the program with FOLDER (of the disk) as its
# working folder and waits for its window, whose id goes to main.
start_in() {
    (cd "$disk/$1" && exec env LC_ALL=C.UTF-8 wine 'D:\program\orvelwords.exe') \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 60 window_shown 'Process Bible to Unique Word List' ||
        fail "the window did not appear $2"
    main=$(window_named 'Process Bible to Unique Word List')
    settle || fail "the program did not settle after starting $2"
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
    local dpi=$1 geometry saved="$disk/work/list $1.txt"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    start_in work "at $dpi dpi"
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
    # The window, frame and all (wine draws it), lies on the 2560x1600 screen.
    local x y
    read -r x y < <(echo "$geometry" | sed -n 's/.*Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p')
    { [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + width)) -le 2560 ] &&
        [ $((y + height)) -le 1600 ]; } ||
        fail "window of $size at $x,$y at $dpi dpi: its frame runs off the screen"

    # Keys, as the frame that wine draws moves the client area: the focus
    # starts in the input pane; Tab order: output pane, Open, Save, Close,
    # Process.
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --clearmodifiers Tab Tab space
    use_dialog 'Open existing file' "$(basename "$input")" || fail "open dialog at $dpi dpi"
    settle || fail "the program did not settle after Open"
    xdotool key --clearmodifiers Tab Tab Tab space  # Open -> Save -> Close -> Process
    sleep 0.3
    settle || fail "the program did not settle after Process"
    import -window root "$shots/window-$dpi-dpi.png" 2>/dev/null
    xdotool key --clearmodifiers shift+Tab shift+Tab space  # Process -> Close -> Save
    use_dialog 'Save file as' "$(basename "$saved")" || fail "save dialog at $dpi dpi"
    until_ok 20 test -e "$saved" || fail "nothing saved at $dpi dpi"
    cmp "$work/expected" "$saved" || fail "the saved list is not the Linux tool's at $dpi dpi"

    xdotool windowfocus --sync "$main" 2>/dev/null
    close_with_alt_c "at $dpi dpi"
}

# help_use: started from its own folder, where DadUR\trial.ldp.chm lies, the
# program shows the Open page in lhelp on F1 on Open, then the Save page in
# the same viewer on F1 on Save.
help_use() {
    local viewer
    start_in program "for the help"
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
    close_with_alt_c "after the help"
}

one_use 96
help_use
one_use 144
# The dialogs were used twice: nothing of theirs is in the user's registry.
wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1 &&
    fail "the program wrote HKCU\Software\QtProject"
echo "PASS: $(wc -l <"$work/expected") words saved and matched at 96 and 144 dpi, F1 showed the help pages; screenshots in $shots"
