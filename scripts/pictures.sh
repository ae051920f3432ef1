#!/usr/bin/env bash
# Makes the README's two pictures from the demo board, as real terminals
# show them:
#
#   docs/caller-main-screen.png  the caller's main screen: xterm as the
#                                caller's terminal on the door's standard
#                                input/output, as boards run native doors
#                                (CP437 through luit)
#   docs/sysop-view.png          the sysop's view with its status bar: the
#                                door in local mode in xterm
#
# Each xterm runs on its own virtual X display (Xvfb) and is captured with
# xwd. Installs what it needs from Debian's packages (as root) first.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh xvfb xterm x11-apps luit netpbm fonts-dejavu-core
scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target orvo >/dev/null
orvo="$PWD/build/orvo"

work="$PWD/build/pictures"
rm -rf "$work"
mkdir -p "$work/board" docs
board="$work/board"
cp demo/orvo.ans demo/top.ans demo/bottom.ans demo/orvo.cfg "$board"/
printf 'bulletin.ans\n' | (cd "$board" && "$orvo" INIT >/dev/null)

# A DOOR.SYS as a board writes it; port 0 makes the sysop's session local.
door_sys() {
    printf '%s\r\n' "$1" 38400 8 1 38400 Y Y Y Y "Mira Castell" "Eastbrook" \
        555-0100 555-0100 secret 100 1 01/01/80 3600 60 GR 24 N "" 0 0 0 > "$board/DOOR.SYS"
}

# The message the pictures show, posted the way a caller posts one: keys on
# the door's standard input (a pipe), each after the screen it answers.
door_sys COM1:
{
    sleep 1; printf 'E'
    sleep 0.5; printf 'Hello, next caller! The coffee machine is fixed.\r'
    sleep 0.3; printf 'Bring a mug: the board meets Friday at eight.\r'
    sleep 0.3; printf '\r'
    sleep 0.5; printf 'Y'
    sleep 1; printf 'Q'
    sleep 1
} | (cd "$board" && ORVO_LINK=stdio "$orvo" >/dev/null 2>&1) || true

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A free display number and TCP port.
free_display() {
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo "$n"
}

# shot NAME PNG COMMAND...: runs COMMAND in an 80x25 xterm titled NAME on a
# fresh display, waits for the screen to settle and captures the window.
shot() {
    local name=$1 png=$2
    shift 2
    local display
    display=$(free_display)
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    DISPLAY=":$display" xterm -T "$name" -geometry 80x25+0+0 -fa "DejaVu Sans Mono" -fs 13 \
        -bg black -fg grey90 +sb -b 8 -bw 0 -e "$@" &
    pids+=($!)
    sleep "${PICTURE_WAIT:-4}"
    DISPLAY=":$display" xwd -silent -name "$name" | xwdtopnm 2>/dev/null | pnmtopng > "$png"
    echo "wrote $png"
}

# The caller: the door on xterm's terminal, through luit (the door speaks
# CP437). The sysop's view has no terminal of its own then and stays in memory.
door_sys COM1:
shot orvo-caller docs/caller-main-screen.png \
    sh -c "cd '$board' && exec env ORVO_LINK=stdio luit -encoding CP437 -- '$orvo'"

# The sysop: the local console of a local session (DOOR.SYS port 0).
door_sys COM0:
shot orvo-sysop docs/sysop-view.png sh -c "cd '$board' && exec '$orvo'"
