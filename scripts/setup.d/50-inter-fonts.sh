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
# The fonts are embedded in every printed report, so they must be the same
# bytes on every machine whatever the day setup ran: these are the files the
# maker writes from Debian trixie's InterVariable.ttf with bookworm's fontTools.
fonts=(Inter-Regular.ttf Inter-Medium.ttf Inter-SemiBold.ttf)
declare -A pinned=(
  [Inter-Regular.ttf]=bbbad275e05050d5b1051df35278991112fb15a8492cbd5031b7021e825f3a8f
  [Inter-Medium.ttf]=f08391d95bea8a0d3fd5ddf4105975ece60501b0db6156be0b707a1000558377
  [Inter-SemiBold.ttf]=493b35cb2fa826ebf0d0e0f459591639b40012343c346d9ab1d57a0f89ed7b18
)
# A changed maker script or a changed pin makes new fonts.
wanted="inter $inter_version $(sha256sum "$maker" | cut -d' ' -f1) $(printf '%s ' "${pinned[@]}" | sha256sum | cut -d' ' -f1)"

fonts_as_pinned() {
  local font
  for font in "${fonts[@]}"; do
    [ -f "$dest/$font" ] || return 1
    [ "$(sha256sum "$dest/$font" | cut -d' ' -f1)" = "${pinned[$font]}" ] || return 1
  done
}

if stamp_is inter-fonts "$wanted" && fonts_as_pinned; then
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
  made="$(sha256sum "$dest/$font" | cut -d' ' -f1)"
  [ "$made" = "${pinned[$font]}" ] \
    || die "$dest/$font has SHA-256 $made, not the pinned ${pinned[$font]}: the font package or fontTools differs from the one the printed reports were pinned with"
done
write_stamp inter-fonts "$wanted"
echo "setup: Inter $inter_version fonts written to $dest"
