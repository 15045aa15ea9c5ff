# Shared by the dependency steps in scripts/setup.d (sourced after scripts/lib.sh).
# Every step first checks a stamp under the prefix and returns at once when
# its pinned version is already installed, so a repeated setup takes seconds.

ORVEL_DEPS_PREFIX="${ORVEL_DEPS_PREFIX:-/opt/orvel-deps}"
# Downloads are kept here so that a rebuilt prefix never fetches them again.
ORVEL_DEPS_CACHE="${ORVEL_DEPS_CACHE:-/var/cache/orvel-deps}"
ORVEL_DEPS_STAMPS="$ORVEL_DEPS_PREFIX/share/orvel-deps"

die() {
  echo "setup: error: $*" >&2
  exit 1
}

# stamp_is NAME VALUE: true when step NAME last installed exactly VALUE.
stamp_is() {
  [ -f "$ORVEL_DEPS_STAMPS/$1.stamp" ] && [ "$(cat "$ORVEL_DEPS_STAMPS/$1.stamp")" = "$2" ]
}

write_stamp() {
  mkdir -p "$ORVEL_DEPS_STAMPS"
  printf '%s\n' "$2" > "$ORVEL_DEPS_STAMPS/$1.stamp"
}

# Installing into the prefix and the cache needs root; say so plainly
# instead of failing halfway through a build.
need_root() {
  [ "$(id -u)" -eq 0 ] || die "installing $1 into $ORVEL_DEPS_PREFIX needs root: run scripts/setup as root or with sudo"
}

# verify_sha256 FILE HASH: refuses a download whose content is not the pinned one.
verify_sha256() {
  local actual
  actual="$(sha256sum "$1" | cut -d' ' -f1)"
  [ "$actual" = "$2" ] || die "$1 has SHA-256 $actual, expected $2"
}

# A pip that can download: the first python3 on PATH, else Debian's.
pip_cmd() {
  if python3 -m pip --version >/dev/null 2>&1; then
    echo "python3 -m pip"
  else
    require_packages python3-pip >&2
    echo "/usr/bin/python3 -m pip"
  fi
}

# pip_fetch DIR FILE HASH REQUIREMENT PIP-ARGS...: downloads one pinned file
# from PyPI into DIR in hash-checking mode, so pip refuses any other archive
# before it unpacks or builds anything. A cached file is only re-checked; a
# damaged one is fetched again.
pip_fetch() {
  local dir="$1" file="$2" hash="$3" requirement="$4"
  shift 4
  if [ -f "$dir/$file" ] && [ "$(sha256sum "$dir/$file" | cut -d' ' -f1)" != "$hash" ]; then
    echo "setup: $dir/$file does not match its pinned SHA-256; fetching it again"
    rm -f "$dir/$file"
  fi
  if [ ! -f "$dir/$file" ]; then
    mkdir -p "$dir"
    local req
    req="$(mktemp)"
    printf '%s --hash=sha256:%s\n' "$requirement" "$hash" > "$req"
    echo "setup: downloading $requirement"
    $(pip_cmd) download --quiet --no-deps --require-hashes -d "$dir" -r "$req" "$@" \
      || { rm -f "$req"; die "pip could not download $requirement with SHA-256 $hash"; }
    rm -f "$req"
    [ -f "$dir/$file" ] || die "pip did not save $dir/$file"
  fi
  verify_sha256 "$dir/$file" "$hash"
}

# Debian's main mirror as this system's own apt sources name it.
debian_mirror() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri="$(awk '/^URIs:/ && $2 !~ /security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)"
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri="$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)"
  fi
  [ -n "$uri" ] || die "found no Debian mirror in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"
  echo "$uri"
}

# trixie_apt ARGS...: runs apt-get against Debian 13 ("trixie") through a
# private configuration under the cache; the system's apt sources, lists and
# preferences stay untouched. Package lists are fetched on first use, and
# fetched again once when a command fails on lists that may be stale.
trixie_apt() {
  local w="$ORVEL_DEPS_CACHE/apt"
  local opts=(
    -o "Dir::Etc::sourcelist=$w/sources.list" -o "Dir::Etc::sourceparts=$w/none.d"
    -o Dir::Etc::preferences=/dev/null -o "Dir::Etc::preferencesparts=$w/none.d"
    -o "Dir::State::Lists=$w/lists" -o "Dir::Cache=$w/cache"
    -o APT::Sandbox::User=root -o Acquire::Languages=none
  )
  local fresh=0
  if [ ! -f "$w/lists/.complete" ]; then
    trixie_apt_update "$w" "${opts[@]}"
    fresh=1
  fi
  apt-get "${opts[@]}" "$@" && return 0
  [ "$fresh" = 0 ] || return 1
  trixie_apt_update "$w" "${opts[@]}"
  apt-get "${opts[@]}" "$@"
}

trixie_apt_update() {
  local w="$1"
  shift
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg mirror arch
  mirror="$(debian_mirror)"
  arch="$(dpkg --print-architecture)"
  mkdir -p "$w/lists/partial" "$w/cache/archives/partial" "$w/none.d"
  rm -f "$w/lists/.complete"
  {
    echo "deb [arch=$arch signed-by=$keyring] $mirror trixie main"
    echo "deb-src [signed-by=$keyring] $mirror trixie main"
  } > "$w/sources.list"
  echo "setup: fetching the Debian trixie package lists"
  apt-get "$@" -qq update || die "could not fetch the Debian trixie package lists"
  touch "$w/lists/.complete"
}
