#!/usr/bin/env bash
# Installs every Debian package that building, testing and running need.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-httpserver-dev qt6-pdf-dev
  qt6-svg-dev qt6-5compat-dev qt6-multimedia-dev libgl-dev qcoro-qt6-dev
  libsqlite3-dev libxlsxwriter-dev libzip-dev libisal-dev libqrencode-dev libcurl4-openssl-dev
  libssl-dev libmongoc-dev libbson-dev libbenchmark-dev libmimalloc-dev
  libfreexl-dev xlsx2csv python3-openpyxl time python3-aiosmtpd openssl clang libclang-rt-14-dev
  xvfb xauth x11vnc xcompmgr fonts-crosextra-carlito fonts-noto-core
  poppler-utils zbar-tools python3-reportlab python3-fonttools locales
  xdotool x11-apps imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
