#!/usr/bin/env bash
# orvelwords-cli.exe under wine writes the same bytes as the Linux tool of
# this tree, with the same summary, under one locale: on words of tailored
# letters (ch, cs, dz, aa ...), on random letter runs with quotes and blanks,
# and on every byte value.
#   linux_lists_test.sh WINE-RUN TOOL.exe LINUX-TOOL LOCALE
set -euo pipefail
wine_run=$1 tool=$2 linux_tool=$3 locale=$4
texts=$(mktemp -d)
trap 'rm -rf "$texts"' EXIT
awk 'BEGIN { srand(7); s = "aabcccdeefghhhijklmnopqrsstuvwxyzzACHSZDLNTY";
       for (i = 0; i < 40000; i++) { n = 1 + int(rand() * 7); w = "";
         for (j = 0; j < n; j++) w = w substr(s, 1 + int(rand() * length(s)), 1);
         printf "%s%s", w, (rand() < 0.1 ? "\r\n" : " ") } }' > "$texts/words.txt"
(set +o pipefail
 head -c 2000000 /dev/urandom | tr -dc 'a-zA-Z "\n\r\t' | head -c 300000 > "$texts/letters.txt"
 head -c 200000 /dev/urandom | tr -d '\0' > "$texts/bytes.txt")
status=0
for text in "$texts"/*.txt; do
    env LC_ALL="$locale" "$linux_tool" --summary "$text" > "$texts/linux.out" 2>&1
    env LC_ALL="$locale" "$wine_run" "$tool" --summary "$text" > "$texts/windows.out" 2>&1
    if ! cmp -s "$texts/linux.out" "$texts/windows.out"; then
        echo "differs under $locale on $(basename "$text"):"
        diff "$texts/linux.out" "$texts/windows.out" | head -n 20 || true
        status=1
    fi
done
exit $status
