#!/bin/sh
# orvelwords-cli.exe follows the user's default locale: run under wine with
# the locale given (wine makes it the user's default) on a text whose order
# differs between locales, and compare the list byte for byte.
#   user_locale_test.sh WINE-RUN TOOL.exe LOCALE EXPECTED-LIST
set -eu
wine_run=$1 tool=$2 locale=$3 expected=$4
input=$(mktemp) output=$(mktemp)
trap 'rm -f "$input" "$output"' EXIT
printf 'hrad chata Hrad CHATA cHATA\r\nlamp The oil THE Abel\n' > "$input"
LC_ALL=$locale "$wine_run" "$tool" - < "$input" > "$output"
expected_file=$(mktemp)
printf "$expected" > "$expected_file"
if ! cmp -s "$output" "$expected_file"; then
    echo "under $locale the list is:"; od -c "$output"
    echo "and should be:"; od -c "$expected_file"
    rm -f "$expected_file"
    exit 1
fi
rm -f "$expected_file"
