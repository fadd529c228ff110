#!/bin/bash
# Drives dialogdemo through a real terminal (a tmux pane): keys with
# send-keys, a mouse click as the terminal's SGR mouse report, and the
# screen read back with capture-pane.
# Usage: dialogdemo_tmux_test.sh path/to/dialogdemo
set -u
demo=$1
# Columns are counted in characters of the captured screen.
export LC_ALL=C.UTF-8
if ! command -v tmux >/dev/null; then
  echo "tmux is not installed"
  exit 1
fi
sock=dialogs-demo-$$
tm() { tmux -L "$sock" "$@"; }
trap 'tm kill-server 2>/dev/null' EXIT

fail() {
  echo "FAIL: $1"
  echo "--- screen:"
  tm capture-pane -p
  exit 1
}

# Waits up to 10 seconds for a text on the screen.
wait_for() {
  for _ in $(seq 100); do
    tm capture-pane -p | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "\"$1\" did not show"
}

tm new-session -d -x 100 -y 30 "TERM=xterm-256color TESS_SCREEN=terminal '$demo'; echo EXIT=\$?; sleep 30"
wait_for "Choose an asset class"
wait_for "Cancel [Esc]"
screen=$(tm capture-pane -p)
grep -qF "Large-cap growth" <<<"$screen" || fail "the list is not drawn"
grep -qF "OK [Ctrl-◄┘]" <<<"$screen" || fail "the OK label is not drawn in code page 437"

# The terminal's cursor ("visible x y") as tmux keeps it.
cursor() { tm display-message -p '#{cursor_flag} #{cursor_x} #{cursor_y}'; }
# While the list has the focus, no cursor blinks anywhere.
[[ $(cursor) == 0\ * ]] || fail "the cursor shows over the list: $(cursor)"

# Two rows down, Tab to the note field, type into it.
tm send-keys Down Down Tab
tm send-keys -l "hi"
wait_for "│hi "
# The cursor stands on the field's cursor cell, just after "hi".
row=0
while IFS= read -r line; do
  if [[ $line == *"│hi "* ]]; then
    before=${line%%"│hi "*}
    want="1 $((${#before} + 3)) $row"
    break
  fi
  row=$((row + 1))
done < <(tm capture-pane -p)
for _ in $(seq 50); do [[ $(cursor) == "$want" ]] && break; sleep 0.1; done
[[ $(cursor) == "$want" ]] || fail "the cursor is at \"$(cursor)\", not \"$want\" (on the note field)"

# Tab on to the buttons: the field gives the cursor back.
tm send-keys Tab
for _ in $(seq 50); do [[ $(cursor) == 0\ * ]] && break; sleep 0.1; done
[[ $(cursor) == 0\ * ]] || fail "the cursor shows over a button: $(cursor)"

# A click (press and release, 1-based column 21, row 12) on the fifth row
# of the list: "Government bonds".
tm send-keys -l $'\e[<0;21;12M'
sleep 0.2
tm send-keys -l $'\e[<0;21;12m'
sleep 0.3

# Ctrl-Enter (Ctrl-J) presses OK from anywhere.
tm send-keys C-j
wait_for "EXIT="
out=$(tm capture-pane -p)
grep -qF 'OK: Government bonds, note "hi"' <<<"$out" || fail "unexpected outcome"
grep -qF "EXIT=0" <<<"$out" || fail "exit code is not 0"
grep -qF "Choose an asset class" <<<"$out" && fail "the terminal was not restored"
echo "dialogdemo ran in tmux: keys, a click and Ctrl-Enter"
exit 0
