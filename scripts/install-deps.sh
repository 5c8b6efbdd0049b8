#!/usr/bin/env bash
# install-deps.sh [fuzz]: installs the Debian packages the engine builds, runs and tests with;
# "fuzz" adds the compiler the libFuzzer programs need (`make fuzz`).
# Skips apt entirely when every package is already present, so a warm machine pays nothing.
set -euo pipefail

# What building, running and testing need, nothing more. Libraries the engine opens itself at
# run time come as runtime packages, unless the build reads their headers for more than a few
# declarations (FFmpeg's structures: yes; WebKit's C API: declared in the engine). Tools the
# tests run: xvfb and xauth (windowed runs), xdotool (a player's keys and mouse), lua-check
# (the scripts checked against the engine's names), gettext's msgfmt (text bundle fixtures),
# strace (a traced run, which LeakSanitizer cannot check), dbus-daemon's dbus-run-session
# (notifications sent over a session bus). GStreamer's base, good and GL plugins play a web
# page's sound and video (WebKit's web process ends without the first two; without the GL
# ones each video picture logs GStreamer's complaints). libclang-rt-14-dev holds the fuzz
# targets' data provider header, which their corpus replays compile in every build.
PACKAGES=(
  build-essential pkg-config cmake ninja-build
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libsdl2-dev libx11-dev xvfb xauth
  libluajit-5.1-dev luajit lua-check
  lua-socket lua-socket-dev lua-sql-sqlite3 lua-sql-sqlite3-dev
  libbox2d-dev libchipmunk-dev
  libcurl4-openssl-dev libc-ares-dev libssl-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev
  libwebp-dev libfreetype-dev libsqlite3-dev libtinyxml2-dev libjansson-dev
  libogg-dev libvorbis-dev libsndfile1-dev libsamplerate0-dev libfontconfig-dev fonts-dejavu-core
  libnotify-dev dbus-daemon xdotool
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  libwpewebkit-1.1-0 libwpebackend-fdo-1.0-1
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-gl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libclang-rt-14-dev gettext zip strace
)
for group in "$@"; do
  case "$group" in
    fuzz) PACKAGES+=(clang) ;;
    *) echo "install-deps.sh: unknown group '$group' (known: fuzz)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The luajit2 fork conflicts with the packages above.
conflicts=()
for p in libluajit2-5.1-dev luajit2; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    conflicts+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && [ ${#conflicts[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#conflicts[@]} -gt 0 ]; then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get remove -y "${conflicts[@]}"
fi

echo "Installing: ${missing[*]}"
$SUDO apt-get update
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${PACKAGES[@]}"
