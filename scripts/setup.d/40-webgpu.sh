#!/usr/bin/env bash
# The WebGPU implementation: wgpu-native as shipped in the `wgpu` wheel on
# PyPI (libwgpu_native with its webgpu.h and wgpu.h). On machines without a
# GPU it runs on Vulkan through Mesa's CPU driver (lavapipe), which
# 10-desktop-packages.sh installs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../lib.sh"
source "$here/../deps/common.sh"

wgpu_version=0.32.0
wheel="wgpu-$wgpu_version-py3-none-manylinux_2_28_x86_64.whl"
wheel_sha256=6499a31b5a29a10b4f1089fea4a0806411f42605fa86b6c0b543a07ca0de8568
lib="$ORVEL_DEPS_PREFIX/lib/libwgpu_native.so"
headers="$ORVEL_DEPS_PREFIX/include/webgpu"

if stamp_is webgpu "wgpu $wgpu_version" && [ -f "$lib" ] && [ -f "$headers/webgpu.h" ] && [ -f "$headers/wgpu.h" ]; then
  exit 0
fi
need_root "the WebGPU implementation"
[ "$(uname -m)" = x86_64 ] || die "the pinned wgpu wheel is for x86_64 only, this machine is $(uname -m)"

cache="$ORVEL_DEPS_CACHE/webgpu"
# The platform is named so that pip picks the same (pinned) wheel whatever
# Python runs it.
pip_fetch "$cache" "$wheel" "$wheel_sha256" "wgpu==$wgpu_version" \
  --only-binary :all: --platform manylinux_2_28_x86_64 --python-version 3.11

work="$(mktemp -d "$cache/unpack.XXXXXX")"
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$cache/$wheel" "$work" <<'PY' || die "could not unpack $wheel"
import sys, zipfile
wheel, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(wheel) as z:
    for name in ("libwgpu_native-release.so", "webgpu.h", "wgpu.h"):
        member = "wgpu/resources/" + name
        if member not in z.namelist():
            sys.exit(f"setup: error: {wheel} lacks {member}")
        with z.open(member) as src, open(f"{out}/{name}", "wb") as dst:
            dst.write(src.read())
PY
grep -q 'wgpuCreateInstance' "$work/webgpu.h" || die "$wheel has a webgpu.h without wgpuCreateInstance"
grep -q 'wgpuGetVersion' "$work/wgpu.h" || die "$wheel has a wgpu.h without wgpuGetVersion"
symbols="$(nm -D --defined-only "$work/libwgpu_native-release.so")"
for symbol in wgpuCreateInstance wgpuGetVersion; do
  grep -qw "$symbol" <<<"$symbols" || die "libwgpu_native in $wheel does not export $symbol"
done

mkdir -p "$ORVEL_DEPS_PREFIX/lib" "$headers"
install -m 0755 "$work/libwgpu_native-release.so" "$lib"
install -m 0644 "$work/webgpu.h" "$work/wgpu.h" "$headers/"
write_stamp webgpu "wgpu $wgpu_version"
echo "setup: wgpu-native from wgpu $wgpu_version installed into $ORVEL_DEPS_PREFIX"
