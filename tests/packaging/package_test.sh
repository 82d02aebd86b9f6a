#!/bin/bash
# The Debian package as a user gets it: made by scripts/package-debian from
# this build, checked by lintian (no errors), installed with dpkg into a root
# of its own (this machine's packages are not touched), and used from there:
# the tool lists a text, the menu entry, icons and metadata validate, the
# manual page renders and names the options --help names; the window, started
# as the menu entry starts it by a normal user, saves into the user's home and
# shows F1's page (tests/e2e/installed_e2e.sh); then removed.
set -u
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

package=$(ORVEL_DIST_DIR=$work/dist "$source_dir/scripts/package-debian" "$build_dir" | tail -n1) ||
    fail "scripts/package-debian failed"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
[ "$package" = "$work/dist/orvelwords_${version}_$(dpkg --print-architecture).deb" ] ||
    fail "the last line is not the package's path: $package"
[ -s "$package" ] || fail "no package at $package"

lintian --tag-display-limit 0 "$package" >"$work/lintian.txt" 2>&1
if grep -q '^E:' "$work/lintian.txt"; then
    cat "$work/lintian.txt" >&2
    fail "lintian reports errors"
fi

depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
echo "$depends" | grep -q 'libicu[0-9]' || fail "no dependency on ICU"
gui=false
[ -x "$build_dir/bin/orvelwords" ] && gui=true
if $gui; then
    echo "$depends" | grep -q 'libqt6widgets6' || fail "no dependency on Qt Widgets"
fi

# A root of its own, with an empty package database.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_here=(dpkg --root="$root" --log="$work/dpkg.log" --force-script-chrootless)
if [ "$(id -u)" -ne 0 ]; then
    # Files owned by root, as far as dpkg can tell.
    dpkg_here=(fakeroot "${dpkg_here[@]}" --force-not-root)
fi
# The libraries are this machine's; the new root holds none of them.
"${dpkg_here[@]}" --force-depends -i "$package" >"$work/dpkg.txt" 2>&1 ||
    { cat "$work/dpkg.txt" >&2; fail "dpkg could not install the package"; }

expected_files=(usr/bin/orvelwords-cli usr/share/man/man1/orvelwords-cli.1.gz
    usr/share/doc/orvelwords/copyright usr/share/doc/orvelwords/changelog.gz)
if $gui; then
    expected_files+=(usr/bin/orvelwords usr/share/man/man1/orvelwords.1.gz
        usr/share/applications/orvelwords.desktop
        usr/share/metainfo/org.orvelwords.Orvelwords.metainfo.xml
        usr/share/icons/hicolor/16x16/apps/orvelwords.png
        usr/share/icons/hicolor/48x48/apps/orvelwords.png
        usr/share/icons/hicolor/256x256/apps/orvelwords.png)
fi
# The help viewer and the help file, where the build makes them: the program
# finds the file in the data folder from its own folder, started anywhere.
[ -x "$build_dir/bin/lhelp" ] && expected_files+=(usr/bin/lhelp)
help_file=$(sed -n 's/^ORVEL_HELP_FILE:INTERNAL=//p' "$build_dir/CMakeCache.txt")
[ -f "$help_file" ] &&
    expected_files+=(usr/share/orvelwords/DadUR/trial.ldp.chm)
[ -x "$build_dir/bin/lhelp" ] && expected_files+=(usr/share/man/man1/lhelp.1.gz)
listed=$("${dpkg_here[@]}" -L orvelwords)
for f in "${expected_files[@]}"; do
    [ -f "$root/$f" ] || fail "the package does not install /$f"
    echo "$listed" | grep -qx "/$f" || fail "dpkg does not list /$f"
done

# The installed tool on a text.
cli=$root/usr/bin/orvelwords-cli
printf 'lamp The oil THE\r\nAbel and ZEAL Lamp\naNd the abel Oil\rzeal AND\r\n' >"$work/in.txt"
LC_ALL=C.UTF-8 "$cli" --summary "$work/in.txt" >"$work/list.txt" 2>"$work/summary.txt" ||
    fail "the installed orvelwords-cli failed"
printf 'Abel\r\nAND\r\nLamp\r\nOil\r\nThe\r\nZEAL\r\nabel\r\nand\r\nlamp\r\noil\r\nthe\r\nzeal\r\n' |
    cmp -s - "$work/list.txt" || fail "the installed tool listed the words wrongly"
[ "$(cat "$work/summary.txt")" = $'words: 14\nunique: 12' ] || fail "wrong summary"

# The manual page renders without warnings, carries the version, and names
# exactly the options --help names.
page=$root/usr/share/man/man1/orvelwords-cli.1.gz
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/page.txt")
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
grep -q "Orvelwords $version" "$work/page.txt" || fail "the manual page is not of version $version"
"$cli" --version | grep -qx "orvelwords-cli $version" || fail "--version is not $version"
options() { grep -oE '(^|[ ,])--?[a-z][a-z-]*' | sed 's/^[ ,]//' | sort -u; }
help_options=$("$cli" --help | sed -n '/^ *-/p' | options)
page_options=$(sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/page.txt" | sed -n '/^       -/p' | options)
[ "$help_options" = "$page_options" ] ||
    fail "--help and the manual page name different options:
--help: $(echo $help_options)
page:   $(echo $page_options)"

if $gui; then
    desktop=$root/usr/share/applications/orvelwords.desktop
    desktop-file-validate "$desktop" || fail "the menu entry does not validate"
    # The program starts in the user's home and finds its help by itself.
    ! grep -q '^Path=' "$desktop" || fail "the menu entry sets a working folder"
    grep -qx 'Icon=orvelwords' "$desktop" || fail "the menu entry names no icon of the theme"
    [ -d "$root/usr/share/orvelwords" ] || fail "no data folder for the menu entry to start in"
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.orvelwords.Orvelwords.metainfo.xml" ||
        fail "the AppStream metadata does not validate"
    LC_ALL=C.UTF-8 man --warnings -l "$root/usr/share/man/man1/orvelwords.1.gz" 2>&1 >/dev/null |
        grep . && fail "the window's manual page has warnings"
fi

# Used from its menu entry by a normal user on a display of its own, when the
# package has the window, the viewer and the help file and this machine can
# show and drive a window.
if $gui && [ -x "$root/usr/bin/lhelp" ] && [ -f "$root/usr/share/orvelwords/DadUR/trial.ldp.chm" ]; then
    if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
        chmod 0711 "$work"  # the test's user passes through to the installed root
        bash "$source_dir/tests/e2e/installed_e2e.sh" "$root" || fail "the installed window in use"
    else
        echo "Xvfb or xdotool missing: the installed window is not used"
    fi
fi

# The viewer's page likewise, when the build has the viewer.
if [ -x "$root/usr/bin/lhelp" ]; then
    lhelp=$root/usr/bin/lhelp
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/lhelp.1.gz" \
        2>&1 >"$work/lhelp.txt")
    [ -z "$warnings" ] || fail "the viewer's manual page has warnings: $warnings"
    "$lhelp" --version | grep -qx "lhelp $version" || fail "lhelp --version is not $version"
    help_options=$("$lhelp" --help | sed -n '/^ *-/p' | options)
    page_options=$(sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/lhelp.txt" | sed -n '/^       -/p' | options)
    [ "$help_options" = "$page_options" ] ||
        fail "lhelp --help and its manual page name different options:
--help: $(echo $help_options)
page:   $(echo $page_options)"
fi

"${dpkg_here[@]}" -r orvelwords >>"$work/dpkg.txt" 2>&1 || fail "dpkg could not remove the package"
left=$(find "$root/usr" -type f 2>/dev/null)
[ -z "$left" ] || fail "files left after removal: $left"
echo "package $package: lintian clean, installed, used and removed"
