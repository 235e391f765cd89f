#!/usr/bin/env bash
# Takes the README's picture of a packed document on DOS: the built-in guide,
# packed by selfdoc, started in DOSBox in a window on a virtual X display,
# and that window's contents saved as a PNG.
# Usage: tools/dos_screenshot.sh [BUILD_DIR] [OUT.png] [KEYS]
#   KEYS: keys typed into the window before the picture (xdotool names,
#   space-separated), for instance "F2" to open the second section.
set -euo pipefail

build=${1:-build}
out=${2:-docs/dosbox-guide.png}
keys=${3:-}
tools/deps.sh xvfb imagemagick x11-utils ${keys:+xdotool}

selfdoc="$build/selfdoc"
[ -x "$selfdoc" ] || { echo "no $selfdoc: build first" >&2; exit 1; }

work=$(mktemp -d)
xpid=""
dpid=""
cleanup() {
  [ -n "$dpid" ] && kill "$dpid" 2>/dev/null || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$selfdoc" unpack -o "$work/GUIDE.TXT"
"$selfdoc" pack "$work/GUIDE.TXT" --cp437 -o "$work/GUIDE.EXE"

cat >"$work/dosbox.conf" <<EOF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
[render]
aspect=false
scaler=none
[mixer]
nosound=true
[autoexec]
mount c "$work"
c:
GUIDE.EXE
EOF

# Xvfb picks a free display itself and tells its number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.2
done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"
DISPLAY=$display SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" >/dev/null 2>&1 &
dpid=$!
sleep 4

window=""
for _ in $(seq 30); do
  window=$(DISPLAY=$display xwininfo -root -tree | awk '/DOSBox/ { print $1; exit }')
  [ -n "$window" ] && break
  sleep 1
done
[ -n "$window" ] || { echo "DOSBox opened no window" >&2; exit 1; }
if [ -n "$keys" ]; then
  for key in $keys; do
    DISPLAY=$display xdotool key --window "$window" "$key"
    sleep 1
  done
fi
sleep 2
DISPLAY=$display import -window "$window" "$out"
echo "wrote $out"
