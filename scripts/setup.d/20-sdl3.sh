#!/usr/bin/env bash
# SDL3 3.2.x is not packaged for Debian 12: build Debian 13's source package
# into the prefix. apt checks the downloaded sources against trixie's signed
# index, so any 3.2.x that trixie carries is accepted.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../lib.sh"
source "$here/../deps/common.sh"

series=3.2
installed="$(cat "$ORVEL_DEPS_STAMPS/sdl3.stamp" 2>/dev/null || true)"
if [[ "$installed" == "$series".* ]] && [ -f "$ORVEL_DEPS_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ]; then
  exit 0
fi
need_root SDL3

# What SDL's own build finds for X11, Wayland, input and D-Bus; without them
# it leaves those video and input back-ends out.
require_packages build-essential cmake ninja-build pkg-config \
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxss-dev libxfixes-dev \
  libxkbcommon-dev libwayland-dev wayland-protocols libdecor-0-dev libdbus-1-dev \
  libegl-dev libgl-dev libgles-dev

cache="$ORVEL_DEPS_CACHE/sdl3"
mkdir -p "$cache"
find_tarball() {
  find "$cache" -maxdepth 1 \( -name "libsdl3_${series}.*.orig.tar.xz" -o -name "libsdl3_${series}.*.orig.tar.gz" \) \
    | sort -V | tail -n 1
}
tarball="$(find_tarball)"
if [ -z "$tarball" ]; then
  echo "setup: downloading the SDL3 sources of Debian trixie"
  (cd "$cache" && trixie_apt -qq source --download-only libsdl3/trixie) \
    || die "could not download the libsdl3 source package of Debian trixie"
  tarball="$(find_tarball)"
  [ -n "$tarball" ] || die "Debian trixie's libsdl3 is not SDL $series.x (see $cache)"
fi
version="$(basename "$tarball")"
version="${version#libsdl3_}"
version="${version%.orig.tar.*}"
version="${version%+ds}"

work="$(mktemp -d "$cache/build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
tar -xf "$tarball" -C "$work" --strip-components=1
[ -f "$work/include/SDL3/SDL.h" ] || die "$tarball holds no include/SDL3/SDL.h"

echo "setup: building SDL $version into $ORVEL_DEPS_PREFIX"
# Every subsystem stays on: switching some off makes SDL fail to link.
cmake -S "$work" -B "$work/build" -G Ninja -Wno-dev \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$ORVEL_DEPS_PREFIX" \
  -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF -DSDL_TEST_LIBRARY=OFF \
  -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF >"$work/configure.log" 2>&1 \
  || { tail -n 30 "$work/configure.log" >&2; die "configuring SDL $version failed"; }
cmake --build "$work/build" -j "$(nproc)" >"$work/build.log" 2>&1 \
  || { tail -n 30 "$work/build.log" >&2; die "building SDL $version failed"; }
cmake --install "$work/build" >/dev/null

[ -f "$ORVEL_DEPS_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ] && [ -e "$ORVEL_DEPS_PREFIX/lib/libSDL3.so" ] \
  || die "SDL $version did not install its library and CMake files under $ORVEL_DEPS_PREFIX"
write_stamp sdl3 "$version"
echo "setup: SDL $version installed"
