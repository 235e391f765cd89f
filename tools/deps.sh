#!/usr/bin/env bash
# Installs the Debian packages that selfdoc needs, when they are missing:
# with apt-get as root, otherwise with sudo, otherwise it names the packages
# and stops. `tools/deps.sh --run` installs only what building and running
# the program needs; without it, the test and benchmark libraries come too.
# Further arguments name more packages.
set -euo pipefail

packages=(cmake make g++ libncurses-dev libpng-dev zlib1g-dev libpcre2-dev nasm)
# The viewer for web pages: clang's wasm32 target with wasi-libc and libc++
# for wasm32, binaryen's wasm-opt, and zopfli, which compresses the viewer.
packages+=(clang lld lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 binaryen zopfli)
# The viewer for Windows: Debian's mingw-w64 for x86-64 (its objdump checks
# the program's headers and imports too).
packages+=(g++-mingw-w64-x86-64)
if [ "${1:-}" = "--run" ]; then
  shift
else
  # zsh and fish check the shell completions; ansilove (whose library's font
  # the glyph table is held to) and chromium check the pictures and the HTML;
  # ncurses-term has the descriptions of terminals the end-to-end tests
  # stand in for (st); node drives Chromium and Firefox through the web
  # page's tests; wine64 runs the Windows viewer in its tests.
  packages+=(pkg-config libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev zsh fish
            ansilove chromium firefox-esr
            libunicorn-dev dosbox ncurses-term nodejs wine64)
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "selfdoc: installing missing packages: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq >&2
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
else
  echo "selfdoc: please install these Debian packages: ${missing[*]}" >&2
  exit 1
fi
