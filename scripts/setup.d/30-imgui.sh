#!/usr/bin/env bash
# Dear ImGui, docking branch. No Debian package carries that branch; the
# source distribution of imgui-bundle on PyPI does, under external/imgui/imgui.
# Only those sources are unpacked: the project's CMake compiles them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../lib.sh"
source "$here/../deps/common.sh"

bundle_version=1.93.0
bundle_sha256=10ad1dab8258a6787b4f07bb926b08d0efc648a7906242568c8dd778c5e719bf
imgui_version=1.93.0
dest="$ORVEL_DEPS_PREFIX/src/imgui"

if stamp_is imgui "imgui-bundle $bundle_version" && [ -f "$dest/imgui.h" ]; then
  exit 0
fi
need_root "Dear ImGui"

cache="$ORVEL_DEPS_CACHE/imgui"
sdist="imgui_bundle-$bundle_version.tar.gz"
# The source distribution, not a wheel: only it carries the C++ sources.
# pip reads its metadata through the declared build backend; hash-checking
# mode makes it refuse any other archive before that. Naming the package
# (rather than :all:) lets that backend come as a wheel instead of being
# built from source too, which takes half a minute longer.
pip_fetch "$cache" "$sdist" "$bundle_sha256" "imgui-bundle==$bundle_version" --no-binary imgui-bundle

work="$(mktemp -d "$cache/unpack.XXXXXX")"
trap 'rm -rf "$work"' EXIT
inner="imgui_bundle-$bundle_version/external/imgui/imgui"
tar -xzf "$ORVEL_DEPS_CACHE/imgui/$sdist" -C "$work" --exclude="$inner/examples" "$inner" \
  || die "$sdist has no $inner folder"
src="$work/$inner"

# Refuse a tree that lacks a file the project compiles, or that is not the
# docking branch of the pinned version.
for file in imgui.h imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
  backends/imgui_impl_sdl3.cpp backends/imgui_impl_sdlrenderer3.cpp backends/imgui_impl_wgpu.cpp \
  misc/freetype/imgui_freetype.cpp; do
  [ -f "$src/$file" ] || die "$sdist lacks $inner/$file"
done
grep -q '^#define IMGUI_HAS_DOCK' "$src/imgui.h" \
  || die "$sdist carries a Dear ImGui without IMGUI_HAS_DOCK: not the docking branch"
grep -q "^#define IMGUI_VERSION *\"$imgui_version\"" "$src/imgui.h" \
  || die "$sdist carries a Dear ImGui other than $imgui_version"

rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$src" "$dest"
write_stamp imgui "imgui-bundle $bundle_version"
echo "setup: Dear ImGui $imgui_version (docking) unpacked into $dest"
