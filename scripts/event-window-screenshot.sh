#!/bin/sh
# Takes docs/screenshots/event-file-window.png: LUMORA in demo mode under
# Xvfb and openbox, an event file of thirteen varied events beside the Units
# window. Needs a build in build/, Xvfb, openbox, xdotool, ImageMagick and
# python3 (which writes the event file).
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/win" "$work/data" "$work/run"
chmod 700 "$work/run"

python3 - "$work/data/week.x10" <<'EOF'
import struct, sys
H = dict(zip("ABCDEFGHIJKLMNOP", [0x60, 0xE0, 0x20, 0xA0, 0x10, 0x90, 0x50, 0xD0,
                                  0x70, 0xF0, 0x30, 0xB0, 0x00, 0x80, 0x40, 0xC0]))
def ev(mode, days, h, m, house, units, fn, level=0, months=4095, conds=0, sun=0, freeze=0, vac=0, off=0):
    mask = 0
    for u in units:
        mask |= 1 << (16 - u)
    aux = (months << 1) | (conds << 13) | (sun << 21) | (freeze << 24) | (vac << 25) | (off << 26)
    return bytes([mode, days, h, m, mask & 0xFF, mask >> 8, H[house], (level << 4) | fn]) + struct.pack('<I', aux)
N, S, T, TM = 8, 9, 4, 2
evs = [
    ev(N, 31, 6, 45, 'A', [1], 2),
    ev(N, 127, 0, 0, 'A', [2], 2, sun=5, off=3),
    ev(N, 127, 23, 30, 'A', [2], 3),
    ev(N, 96, 8, 0, 'A', [3], 2),
    ev(N, 127, 19, 0, 'B', [1], 5, level=4),
    ev(S, 127, 21, 15, 'B', [1, 2], 3),
    ev(N, 127, 6, 0, 'C', [5], 2, months=0b000011100000, sun=4, off=10),
    ev(N, 31, 7, 30, 'B', [2], 3, freeze=1),
    ev(N, 127, 18, 0, 'A', [1], 2, vac=1),
    ev(N, 127, 17, 30, 'D', [1], 2, conds=0b001),
    ev(N, 127, 5, 30, 'D', [2], 2, months=0b110000000111, conds=0b100),
    ev(T, 0, 22, 0, 'A', [3], 3),
    ev(TM, 0, 12, 0, 'B', [2], 6),
]
data = b''.join(evs) + b'\0' * (12 * (128 - len(evs)))
data += struct.pack('<HHhhhh', 323, 0, 452, 452 + 760, 0, 380)
open(sys.argv[1], 'wb').write(data)
EOF

cat > "$work/win/X10.INI" <<EOF
[Options]
CurrentWindow=I 200 400 600 560
FirstTime=1
Data_Directory=$work/data
MainWindow=N 0 22 1280 800
UnitsWindow=N 0 0 450 380
MonitorWindow=I 0 400 500 560
Latitude=41
Longitude=74
[Conditions]
Vacation=0
Guests=1
2PlaceHolder=
Heating=0
[Units]
A1=
A2=
A3=
B1=
B2=
C5=
D1=
D2=
[A1]
TYPE=Lamp
Location=Bedroom
DESCR=Ceiling
[A2]
TYPE=Lamp
Location=Porch
DESCR=Light
[A3]
TYPE=Fan
Location=Kitchen
DESCR=Coffee maker
[B1]
TYPE=FloorLamp
Location=Living
DESCR=Floor lamp
[B2]
TYPE=DeskLamp
Location=Study
DESCR=Reading
[C5]
TYPE=Fan
Location=Garden
DESCR=Sprinkler
[D1]
TYPE=Lamp
Location=Guest
DESCR=Room lamp
[D2]
TYPE=Fan
Location=Hall
DESCR=Heater
EOF

# A display of Xvfb's own choosing: other X servers may run on this machine.
Xvfb -displayfd 3 -screen 0 1280x800x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in 1 2 3 4 5 6 7 8 9 10; do [ -s "$work/display" ] && break; sleep 0.5; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >/dev/null 2>&1 &
ob=$!
sleep 1
(cd "$work/data" && exec env TZ=America/New_York LUMORA_WINDIR="$work/win" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
    "$here/build/src/shell/lumora" "$work/data/week.x10" >/dev/null 2>&1) &
lumora=$!
sleep 4
xdotool key Return  # the demo-mode message
sleep 2
import -window root "$work/shot.png"
convert "$work/shot.png" -crop 1280x480+0+0 +repage "$here/docs/screenshots/event-file-window.png"
kill $lumora 2>/dev/null || true
sleep 0.5
kill $ob $xvfb 2>/dev/null || true
