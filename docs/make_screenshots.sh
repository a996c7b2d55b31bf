#!/usr/bin/env bash
# Renders the screenshots in docs/ from what a real terminal shows: the
# program runs inside tmux in an 80x25 window, the pane is captured with its
# colours and docs/render_capture.py draws it.
#
#   docs/make_screenshots.sh [path/to/tervalis]     (default: build/release/tervalis)
#
# Needs tmux, python3 and rsvg-convert (apt-get install tmux librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
binary="$(realpath "${1:-build/release/tervalis}")"
work="$(mktemp -d)"
trap 'tmux -S "$work/socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# capture NAME DIRECTORY ARGUMENTS...: runs the binary and writes
# docs/NAME.png from the pane it leaves.
capture() {
  local name="$1" directory="$2"
  shift 2
  local command="cd '$directory' && env -u NO_COLOR -u COLORTERM TERM=xterm-256color '$binary'"
  for argument in "$@"; do command+=" '$argument'"; done
  rm -f "$work/status"
  tmux -u -f /dev/null -S "$work/socket" new-session -d -x 80 -y 25 \
    /bin/sh -c "$command; echo \$? > '$work/status'; exec sleep 600"
  for _ in $(seq 200); do [ -s "$work/status" ] && break; sleep 0.05; done
  sleep 0.3
  tmux -S "$work/socket" capture-pane -e -p -N > "$work/$name.capture"
  local cursor
  cursor="$(tmux -S "$work/socket" display-message -p '#{cursor_x},#{cursor_y}')"
  tmux -S "$work/socket" kill-server
  python3 docs/render_capture.py "$work/$name.capture" "docs/$name.png" --cursor "$cursor"
  echo "docs/$name.png (exit status $(cat "$work/status"), cursor at $cursor)"
}

mkdir "$work/empty" "$work/examples"
capture usage-screen "$work/empty"
cp examples/NET examples/UUPCB.DBF examples/LEAVE.OUT examples/POSTLOG examples/tervalis.cfg "$work/examples/"
capture completed-run "$work/examples" tervalis.cfg
