#!/usr/bin/env bash
# Builds the door and starts it on the demo board.
#
#   scripts/demo.sh                 local mode on this terminal (/L): press
#                                   Enter at the login to come in as the sysop
#   scripts/demo.sh --listen 2323   a caller's session: connect with
#                                   `telnet 127.0.0.1 2323`
#   scripts/demo.sh --listen 2323 /U    the same for a UTF-8 terminal (/U), or
#   scripts/demo.sh --listen 2323 /A    with the door asking the terminal (/A)
#
# The board is set up afresh each time in build/demo-run/: the demo art and
# configuration are copied there and setup mode (INIT) makes the store, with
# the bulletin file written to build/demo-run/bulletin.ans.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    echo "usage: $0 [--listen PORT [/U | /A]]" >&2
    exit 2
}
port=""
switches=()
case "${1:-}" in
"") [ $# -le 1 ] || usage ;;
--listen)
    port="${2:-}"
    [[ "$port" =~ ^[0-9]+$ ]] || usage
    shift 2
    # The caller's character set: /U (UTF-8) or /A (ask the terminal).
    for s in "$@"; do
        [[ "$s" =~ ^[-/][uUaA]$ ]] || usage
        switches+=("$s")
    done
    ;;
*) usage ;;
esac

# ORVO_DEMO_BINARY names an already built program (an absolute path) to run
# instead: nothing is installed or built then (the tests run the demo so).
orvo="${ORVO_DEMO_BINARY:-}"
if [ -z "$orvo" ]; then
    scripts/install-deps.sh
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target orvo >/dev/null
    orvo="$PWD/build/orvo"
fi

run=build/demo-run
rm -rf "$run"
mkdir -p "$run"
cp demo/orvo.ans demo/top.ans demo/bottom.ans demo/orvo.cfg "$run"/
cd "$run"

# Setup mode reads the bulletin path from standard input when it is no terminal.
printf 'bulletin.ans\n' | "$orvo" INIT >/dev/null

if [ -z "$port" ]; then
    exec "$orvo" /L
fi

# A caller on the first port, an hour to stay, as a board's DOOR.SYS says.
printf '%s\r\n' COM1: 38400 8 1 38400 Y Y Y Y "Demo Caller" "Loopback" \
    555-0100 555-0100 secret 100 1 01/01/80 3600 60 GR 24 N "" 0 0 0 > DOOR.SYS
echo "waiting for a telnet caller on 127.0.0.1:$port ..."
ORVO_LINK="listen:$port" exec "$orvo" "${switches[@]}"
