#!/bin/bash
# The licences a folder for Windows users (the zip's, or the installed one)
# ships: Qt's with its source, the compiler runtime's, and a notice, with its
# licence text, for each library inside the Qt DLLs, among them those the
# DLLs are known to carry.
#   licence_notices.sh FOLDER
set -u
folder=$1/licences
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
for file in Qt-LGPL-3.0.txt Qt-GPL-3.0.txt Qt-SOURCE.txt GCC-runtime.txt mingw-w64-runtime.txt \
    Qt-third-party.txt; do
    [ -s "$folder/$file" ] || fail "no $file in $folder"
done
notices=$folder/Qt-third-party.txt
[ -s "$notices" ] || exit 1
sections_file=$(mktemp)
trap 'rm -f "$sections_file"' EXIT
# The sections, one a line: its title (the line "==== TITLE ===="), a tab,
# then its text.
awk '{ sub(/\r$/, "") }
     /^==== .* ====$/ { if (title != "") print title "\t" text; title = substr($0, 6, length($0) - 10); text = ""; next }
     title != "" { text = text " " $0 }
     END { if (title != "") print title "\t" text }' "$notices" >"$sections_file"

# Each library the DLLs are known to carry, by the start of its title and a
# phrase of the licence it is used under.
while IFS='|' read -r title phrase; do
    grep -F -- "$phrase" "$sections_file" | grep -q "^$title" ||
        fail "no notice for $title with \"$phrase\""
done <<'LIST'
PCRE2 10|Redistributions of source code must retain the above copyright
Data Compression Library (zlib)|Jean-loup Gailly
LibPNG|PNG Reference Library License version 2
Freetype 2 2|The FreeType Project LICENSE
HarfBuzz-NG|HarfBuzz is licensed under the so-called "Old MIT" license
LIST
# Every library of the contents has a section, and every section a licence.
listed=$(grep -c '^  .* (Qt6[A-Za-z]*\.dll)'$'\r''\?$' "$notices")
sections=$(wc -l <"$sections_file")
licensed=$(grep -c $'\t''.*Licence: ' "$sections_file")
[ "$listed" -gt 0 ] && [ "$listed" = "$sections" ] && [ "$sections" = "$licensed" ] ||
    fail "$listed libraries listed, $sections sections, $licensed with a licence"
exit $status
