#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, but only the missing ones.
# Usage: scripts/install-deps.sh [--bench]
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  libxxhash-dev
  qt6-base-dev qt6-qpa-plugins libxcb1-dev libxcb-damage0-dev libxcb-xtest0-dev qt6-translations-l10n
  xvfb xauth xdotool xclip x11-utils x11-apps openbox wmctrl
  fonts-dejavu-core fonts-wqy-microhei fonts-lohit-deva fonts-tlwg-loma-ttf fonts-noto-color-emoji locales
  weston qt6-wayland
  dbus dbus-x11 at-spi2-core python3-pyatspi
  orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  dpkg-dev debhelper file lintian desktop-file-utils appstream
  clang libfuzzer-14-dev libclang-rt-14-dev
)
if [[ "${1:-}" == "--bench" ]]; then
  packages+=(libbenchmark-dev time glogg)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Run this script as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests check German and 12-hour time formats; the locales must be generated for that.
if command -v locale-gen >/dev/null && [[ $(id -u) -eq 0 ]]; then
  wanted=(de_DE.UTF-8 en_US.UTF-8)
  generate=0
  for name in "${wanted[@]}"; do
    if ! locale -a 2>/dev/null | grep -qix "${name/UTF-8/utf8}"; then
      sed -i "s/^# *\(${name} UTF-8\)/\1/" /etc/locale.gen
      generate=1
    fi
  done
  if ((generate)); then
    locale-gen >/dev/null
  fi
fi
