#!/usr/bin/env bash
# Installs every Debian package KQ29 needs to build, test and run.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ ccache pkg-config make git
  libglfw3-dev libx11-dev libxrandr-dev libepoxy-dev libopenal-dev libsndfile1-dev libluajit-5.1-dev
  python3-dev libserialport-dev libhidapi-dev libimgui-dev libstb-dev
  libyaml-cpp-dev libasio-dev libfmt-dev libglm-dev libtinyexr-dev openexr
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool mesa-utils libgl1-mesa-dri fonts-dejavu-core
  gettext sox imagemagick socat python3 python3-yaml tzdata glslang-tools spirv-tools libxml2-utils
  libvulkan-dev mesa-vulkan-drivers vulkan-validationlayers
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# apt-get runs as root, through sudo for anyone else; sudo drops the environment,
# so the non-interactive front end (no time-zone question from tzdata) goes on its command line
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: missing ${missing[*]}; run this script as root, or install sudo" >&2
    exit 1
  fi
  as_root=(sudo DEBIAN_FRONTEND=noninteractive)
fi

echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
