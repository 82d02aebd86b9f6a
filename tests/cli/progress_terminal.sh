#!/bin/bash
# The progress line on a real terminal 40 columns wide (a tmux of the test's
# own): two runs, one of a plain file (the longest line, with the total) and
# one of a pipe fed slowly, both with --progress. What was drawn must have
# been a progress line, and the screen afterwards holds only what the runs'
# own commands printed: no fragment of the line is left.
#   progress_terminal.sh TMUX ORVELWORDS_CLI
# (in a build for another CPU, the emulator's command before the tool)
set -u
tmux_program=$1
shift
cli=$(printf '%q ' "$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvel-progress-terminal.XXXXXX")
socket=$work/tmux.socket
tmux() { env -u TMUX "$tmux_program" -S "$socket" -f /dev/null "$@"; }
cleanup() {
    tmux kill-server 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# 128 MiB of words read on one core: long enough for several redraws.
yes 'Abel and Lamp oil the ZEAL' | head -c 128M >"$work/big.txt"
cat >"$work/runs.sh" <<EOF
"$tmux_program" -S "$socket" wait-for go
$cli --progress --jobs 1 -o "$work/list1.txt" "$work/big.txt"
echo "file run: \$?"
for i in 1 2 3 4; do head -c 1M "$work/big.txt"; sleep 0.3; done |
    $cli --progress -o "$work/list2.txt"
echo "pipe run: \$?"
"$tmux_program" -S "$socket" wait-for -S ended
exec sleep 600
EOF
tmux new-session -d -x 40 -y 20 -s runs "bash $work/runs.sh" || fail "tmux does not start"
[ "$(tmux display-message -p -t runs '#{window_width}')" = 40 ] || fail "the terminal is not 40 columns wide"
tmux pipe-pane -o -t runs "cat >>$work/drawn" || fail "the terminal's output cannot be kept"
tmux wait-for -S go
timeout 300 "$tmux_program" -S "$socket" -f /dev/null wait-for ended || fail "the runs did not end"
screen=$(tmux capture-pane -p -t runs) || fail "the screen cannot be read"

grep -q '%' "$work/drawn" || fail "no progress line was drawn for the file"
grep -q 'read' "$work/drawn" || fail "no progress line was drawn for the pipe"
expected=$'file run: 0\npipe run: 0'
if [ "$(printf '%s\n' "$screen" | sed '/^ *$/d')" != "$expected" ]; then
    printf 'the screen after the runs:\n%s\n' "$screen" >&2
    fail "the screen holds more than the runs' own output"
fi
echo "PASS"
