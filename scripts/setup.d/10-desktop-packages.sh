#!/usr/bin/env bash
# Debian packages of the desktop, rendering and report dependencies, and the
# tools their tests use.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../lib.sh"

packages=(
  # Gem Cut Studio XML, PDF reports, glyph rasterisation, PNG deflate.
  libpugixml-dev libhpdf-dev libfreetype-dev zlib1g-dev
  # A Vulkan driver that runs on the CPU (lavapipe) for the WebGPU implementation.
  mesa-vulkan-drivers libvulkan1 vulkan-tools
  # Tests: a virtual X display, and PDF to PNG and font listing.
  xvfb xauth poppler-utils
  # Tests: SVG well-formedness (xmllint) and rendering (rsvg-convert).
  libxml2-utils librsvg2-bin
  # Making the Inter TrueType instances; munkres and ufoLib2 satisfy
  # fontTools' alternatives without pulling in scipy.
  python3-fonttools python3-munkres python3-ufolib2
  # Tests: exact rational arithmetic, the oracle of the geometry predicates.
  libgmp-dev
)
require_packages "${packages[@]}"
