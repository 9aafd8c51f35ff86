#!/usr/bin/env bash
# Makes docs/pulseview-frame.png: a frame that velkor --save wrote, opened in
# PulseView under Xvfb. Needs build/velkor (make build) and the test packages
# (scripts/deps.sh test: tmux, xvfb, xdotool, imagemagick, pulseview).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
velkor=${VELKOR:-$root/build/velkor}
out=${1:-$root/docs/pulseview-frame.png}
[[ -x $velkor ]] || { echo "pulseview-shot: no $velkor (make build first)" >&2; exit 1; }

work=$(mktemp -d /tmp/velkor-shot-XXXXXX)
sock=velkor-shot-$$
xvfb_pid=""
pv_pid=""
cleanup() {
  [[ -n $pv_pid ]] && kill "$pv_pid" 2>/dev/null || true
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
  tmux -L "$sock" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the velkor pane shows the text.
wait_for() {
  for _ in $(seq 200); do
    tmux -L "$sock" capture-pane -p -t 0 | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  echo "pulseview-shot: velkor never showed '$1'" >&2
  tmux -L "$sock" capture-pane -p -t 0 >&2
  exit 1
}

# One SINGLE trace of a 100 Hz sine, saved as the scope closes.
echo 278 > "$work/VELKOR.CFG"
TERM=xterm tmux -L "$sock" -f /dev/null new-session -d -x 100 -y 30 \
  "cd '$work' && '$velkor' --signal sine,freq=100,amp=0.5 --save '$work'; sleep 60"
wait_for "F1  - DVM mode"
tmux -L "$sock" send-keys -t 0 F2
wait_for "SCOPE mode : SINGLE"
tmux -L "$sock" send-keys -t 0 F7
wait_for "Vpp"
tmux -L "$sock" send-keys -t 0 x
wait_for "F1  - DVM mode"
tmux -L "$sock" send-keys -t 0 F10
[[ -s $work/scope-0001.sr ]] || { echo "pulseview-shot: no scope-0001.sr saved" >&2; exit 1; }

# PulseView on a display of its own, with settings of its own (HOME).
display=99
while [[ -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x300x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.05; done
HOME=$work XDG_CONFIG_HOME=$work/.config pulseview "$work/scope-0001.sr" >"$work/pulseview.log" 2>&1 &
pv_pid=$!
xdotool search --sync --onlyvisible --name "PulseView" >/dev/null
sleep 3  # the session loads, then the view draws
import -window root "$out"
echo "pulseview-shot: wrote $out"
