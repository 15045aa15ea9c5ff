#!/usr/bin/env bash
# The Inter TrueType fonts (Regular, Medium, SemiBold) of the user interface
# and the PDF report, cut from Inter 4.1's variable font. Debian 12 only has
# Inter as CFF (which libharu rejects) or a 4.0 beta, so the variable font
# comes from Debian 13's fonts-inter-variable; apt checks the package against
# trixie's signed index.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../lib.sh"
source "$here/../deps/common.sh"

inter_version=4.1
maker="$here/../fonts/make_inter_ttf.py"
dest="$ORVEL_DEPS_PREFIX/share/fonts/inter"
# A changed maker script makes new fonts.
wanted="inter $inter_version $(sha256sum "$maker" | cut -d' ' -f1)"
fonts=(Inter-Regular.ttf Inter-Medium.ttf Inter-SemiBold.ttf)

present=1
for font in "${fonts[@]}"; do [ -f "$dest/$font" ] || present=0; done
if [ "$present" = 1 ] && stamp_is inter-fonts "$wanted"; then
  exit 0
fi
need_root "the Inter fonts"
# Debian's fontTools lives with /usr/bin/python3, not with a python3 that
# may come first on PATH.
require_packages python3-fonttools python3-munkres python3-ufolib2

cache="$ORVEL_DEPS_CACHE/fonts"
mkdir -p "$cache"
find_deb() { find "$cache" -maxdepth 1 -name "fonts-inter-variable_${inter_version}+*_all.deb" | sort -V | tail -n 1; }
deb="$(find_deb)"
if [ -z "$deb" ]; then
  echo "setup: downloading fonts-inter-variable of Debian trixie"
  (cd "$cache" && trixie_apt -qq download fonts-inter-variable/trixie) \
    || die "could not download fonts-inter-variable of Debian trixie"
  deb="$(find_deb)"
  [ -n "$deb" ] || die "Debian trixie's fonts-inter-variable is not Inter $inter_version (see $cache)"
fi

work="$(mktemp -d "$cache/unpack.XXXXXX")"
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/deb"
variable="$work/deb/usr/share/fonts/truetype/inter-vf/InterVariable.ttf"
[ -f "$variable" ] || die "$deb holds no InterVariable.ttf"

echo "setup: making the Inter TrueType fonts"
mkdir -p "$dest"
/usr/bin/python3 "$maker" "$variable" "$dest" >/dev/null || die "making the Inter fonts failed"
for font in "${fonts[@]}"; do
  [ -s "$dest/$font" ] || die "the Inter font maker did not write $dest/$font"
done
write_stamp inter-fonts "$wanted"
echo "setup: Inter $inter_version fonts written to $dest"
