#!/bin/bash
# The Windows program under wine's X11 driver on an X server of its own, used
# as a person would: Open a file through the dialog, Process, Save through
# the dialog, the saved list compared byte for byte with the Linux tool's,
# Alt+C; once at 96 and once at 144 pixels per inch, with a screenshot of
# each in the output folder; and F1 on Open and on Save showing their pages
# in one lhelp window; and afterwards no Qt settings in the user's registry.
# The program's folder is named "Orvel wörds ñ 中" (accents, CJK, spaces): F1
# finds the help in it when the program starts there, and when it starts
# with another working folder (the 144 dpi use, in D:\work).
#   window_e2e_wine.sh PROGRAM-FOLDER LINUX-CLI OUTPUT-FOLDER
#   window_e2e_wine.sh --installer SETUP.EXE SHORTCUT-INFO.EXE PROGRAM-FOLDER LINUX-CLI OUTPUT-FOLDER
# The wine prefix is new and sees one drive only, D:, which holds a copy of
# PROGRAM-FOLDER and the test's files: the program finds nothing it does not
# bring.
# With --installer the program comes from SETUP.EXE instead, run silently as
# an administrator: the installed folder must hold PROGRAM-FOLDER's files and
# the uninstaller, the Start-menu shortcut (read by SHORTCUT-INFO.EXE) must
# start orvelwords.exe in that folder and the uninstall entry must name it
# (and the installer's icon and version information be the program's;
# wrestool and icotool read them).
# The program is started as the shortcut starts it (in its own folder) and
# used once at 96 dpi (the files typed with their folder, D:\work) and for
# the help; then the silent uninstall must leave nothing of it but a file
# the user put into its folder.
set -u
setup=
if [ "${1:-}" = --installer ]; then
    setup=$2
    shortcut_info=$3
    shift 3
fi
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
[ -f "$source_folder/orvelwords.exe" ] || fail "no orvelwords.exe in $source_folder"
if [ -z "$setup" ]; then
    program_dir="$disk/Orvel wörds ñ 中"
    cp -r "$source_folder" "$program_dir"
    program_exe='D:\Orvel wörds ñ 中\orvelwords.exe'
    use_folder=$disk/work typed_folder=
else
    mkdir -p "$disk/tools"
    cp "$setup" "$disk/tools/setup.exe"
    cp "$shortcut_info" "$disk/tools/shortcut_info.exe"
    program_dir=$work/prefix/drive_c/Program\ Files/Orvelwords
    program_exe='C:\Program Files\Orvelwords\orvelwords.exe'
    use_folder=$program_dir typed_folder='D:\work\'
fi

# No menu entries of the host's desktop for the shortcuts made inside.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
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

# start_in FOLDER WHEN: starts the program with FOLDER as its working folder
# and waits for its window, whose id goes to main.
start_in() {
    (cd "$1" && exec env LC_ALL=C.UTF-8 wine "$program_exe") \
        >"$work/app.log" 2>&1 &
    app_pid=$!
    until_ok 60 window_shown 'Process Bible to Unique Word List' ||
        fail "the window did not appear $2"
    main=$(window_named 'Process Bible to Unique Word List')
    settle || fail "the program did not settle after starting $2"
}

# The input (fixtures/input.txt, shared with window_e2e.sh): CR LF and LF
# lines, quotes, repeats in other cases, a line far wider than the pane, a
# byte that is not UTF-8, letters of other scripts, and more than 100 lines.
input="$disk/work/input text.txt"
cp "$(dirname "$0")/fixtures/input.txt" "$input" || fail "no input fixture"
LC_ALL=C.UTF-8 "$cli" "$input" >"$work/expected" || fail "the Linux tool failed"

# f1_shows_open WHEN: F1 with the focus on Open shows the Open page in lhelp
# and no error box, with a screenshot as help-open-WHEN.png; then a click on
# the program's title bar brings it back in front, the focus where it was.
# The viewer left by an earlier F1 must be gone.
f1_shows_open() {
    xdotool key --clearmodifiers F1
    until_ok 60 window_shown Open || fail "F1 on Open $1: no viewer window titled Open"
    sleep 1
    import -window root "$shots/help-open-$1.png" 2>/dev/null
    for title in 'Help Viewer Error' 'There is no help database installed for this topic'; do
        window_shown "$title" && fail "F1 on Open $1: a box titled \"$title\""
    done
    xdotool mousemove --window "$main" 300 10 click 1
    sleep 0.5
}

# one_use DPI [help]: sets the screen's resolution, starts the program,
# opens, processes, saves, compares, takes a screenshot and closes it with
# Alt+C; with "help", F1 on Open before closing shows the Open page.
one_use() {
    local dpi=$1 help=${2:-} geometry saved="$disk/work/list $1.txt"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -k
    wineserver -w
    start_in "$use_folder" "at $dpi dpi"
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
    use_dialog 'Open existing file' "$typed_folder$(basename "$input")" || fail "open dialog at $dpi dpi"
    settle || fail "the program did not settle after Open"
    xdotool key --clearmodifiers Tab Tab Tab space  # Open -> Save -> Close -> Process
    sleep 0.3
    settle || fail "the program did not settle after Process"
    import -window root "$shots/window-$dpi-dpi.png" 2>/dev/null
    xdotool key --clearmodifiers shift+Tab shift+Tab space  # Process -> Close -> Save
    use_dialog 'Save file as' "$typed_folder$(basename "$saved")" || fail "save dialog at $dpi dpi"
    until_ok 20 test -e "$saved" || fail "nothing saved at $dpi dpi"
    cmp "$work/expected" "$saved" || fail "the saved list is not the Linux tool's at $dpi dpi"
    if [ -n "$help" ]; then
        xdotool windowfocus --sync "$main" 2>/dev/null
        xdotool key --clearmodifiers shift+Tab  # Save -> Open
        f1_shows_open "at-$dpi-dpi"
    fi

    xdotool windowfocus --sync "$main" 2>/dev/null
    close_with_alt_c "at $dpi dpi"
}

# help_use: started from its own folder, where DadUR\trial.ldp.chm lies, the
# program shows the Open page in lhelp on F1 on Open, then the Save page in
# the same viewer on F1 on Save.
help_use() {
    local viewer
    start_in "$program_dir" "for the help"
    xdotool windowfocus --sync "$main" 2>/dev/null
    xdotool key --clearmodifiers Tab Tab  # on Open
    f1_shows_open "in-its-folder"
    viewer=$(window_named Open)
    xdotool key --clearmodifiers Tab F1  # on Save
    until_ok 30 window_shown Save || fail "F1 on Save: the viewer did not show the Save page"
    [ "$(window_named Save)" = "$viewer" ] || fail "F1 on Save: a second viewer window"
    xdotool mousemove --window "$main" 300 10 click 1
    sleep 0.5
    close_with_alt_c "after the help"
}

# installed_use: installs, checks, uses the installed program as its
# shortcut starts it, uninstalls and checks that nothing of it is left.
installed_use() {
    local key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvelwords'
    local lnk="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Orvelwords.lnk"
    local version entry line
    version=$(basename "$setup" | sed -n 's/^orvelwords-\(.*\)-windows-x64-setup\.exe$/\1/p')
    # Twice: an install over an installation (which first has the earlier one
    # uninstall itself) leaves the same as one install.
    wine 'D:\tools\setup.exe' /S >"$work/setup.log" 2>&1 || fail "the silent install failed"
    wineserver -w
    wine 'D:\tools\setup.exe' /S >>"$work/setup.log" 2>&1 || fail "the second silent install failed"
    wineserver -w
    [ -f "$program_dir/uninstall.exe" ] || fail "no uninstall.exe in C:\\Program Files\\Orvelwords"
    diff -r -x uninstall.exe "$source_folder" "$program_dir" >&2 ||
        fail "the installed folder is not the zip's folder"
    [ -f "$lnk" ] || fail "no Start-menu entry Orvelwords"
    wine 'D:\tools\shortcut_info.exe' 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Orvelwords.lnk' |
        tr -d '\r' >"$work/shortcut"
    printf '%s\n' "$program_exe" 'C:\Program Files\Orvelwords' '' | cmp -s - "$work/shortcut" || {
        sed 's/^/  shortcut: /' "$work/shortcut" >&2
        fail "the shortcut does not start orvelwords.exe in its folder"
    }
    wine reg query "$key" 2>/dev/null | tr -d '\r' >"$work/entry"
    for line in "DisplayName    REG_SZ    Orvelwords" "DisplayVersion    REG_SZ    $version" \
        "Publisher    REG_SZ    Orvelwords developers" \
        "DisplayIcon    REG_SZ    \"$program_exe\",0" \
        "UninstallString    REG_SZ    \"C:\\Program Files\\Orvelwords\\uninstall.exe\"" \
        "QuietUninstallString    REG_SZ    \"C:\\Program Files\\Orvelwords\\uninstall.exe\" /S"; do
        grep -qxF "    $line" "$work/entry" || { cat "$work/entry" >&2; fail "uninstall entry: no $line"; }
    done
    grep -q '^    EstimatedSize    REG_DWORD    0x[1-9a-f]' "$work/entry" ||
        fail "uninstall entry: no size"
    # The installer and the uninstaller: the program icon at every size, and
    # the installer's version information the entry's version.
    local program sizes
    for program in "$setup" "$program_dir/uninstall.exe"; do
        wrestool -x -t14 "$program" >"$work/icon.ico"  # icotool reads a PNG image from a file only
        sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\) .*/\1/p' | sort -n | tr '\n' ' ')
        [ "$sizes" = "16 24 32 48 64 256 " ] || fail "$(basename "$program")'s icon sizes: $sizes"
    done
    wrestool -x --raw -t16 "$setup" | tr -d '\0' | grep -aq "ProductVersion$version" ||
        fail "the installer's version information does not name $version"
    bash "$(dirname "$0")/../win/licence_notices.sh" "$program_dir" || fail "licence notices"

    one_use 96
    help_use
    wineserver -k  # the viewer, which keeps running
    wineserver -w

    echo "a list of my own" >"$program_dir/my list.txt"
    wine "C:\\Program Files\\Orvelwords\\uninstall.exe" /S >"$work/uninstall.log" 2>&1 ||
        fail "the silent uninstall failed"
    wineserver -w  # the uninstaller runs on from a copy of itself
    entry=$(cd "$program_dir" && find . -mindepth 1)
    [ "$entry" = "./my list.txt" ] || fail "after uninstalling, the folder holds: $entry"
    [ -e "$lnk" ] && fail "the Start-menu entry is left after uninstalling"
    wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is left after uninstalling"
    echo "PASS: installed silently, the shortcut, entry and notices as they should be, $(wc -l <"$work/expected") words saved and matched, F1 showed the help pages, uninstalled leaving only the user's file"
}

if [ -n "$setup" ]; then
    installed_use
    exit 0
fi
one_use 96
help_use
one_use 144 help
# The dialogs were used twice: nothing of theirs is in the user's registry.
wine reg query 'HKCU\Software\QtProject' >/dev/null 2>&1 &&
    fail "the program wrote HKCU\Software\QtProject"
echo "PASS: $(wc -l <"$work/expected") words saved and matched at 96 and 144 dpi, F1 showed the help pages from $program_exe's folder and from D:\\work; screenshots in $shots"
