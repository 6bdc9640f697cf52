#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are skipped, apt is only asked when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev qt6-serialport-dev qt6-charts-dev
  qt6-webengine-dev qt6-multimedia-dev libqt6sql6-ibase libqt6sql6-mysql libqt6svg6
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  firebird3.0-server firebird3.0-server-core firebird3.0-utils libfbclient2
  mariadb-server mariadb-client
  libcurl4-openssl-dev libssl-dev
  desktop-file-utils lintian dpkg-dev
  fonts-nanum socat python3-pyftpdlib poppler-utils python3-xlrd
  libreoffice-calc-nogui libreoffice-writer-nogui qt6-translations-l10n xdg-utils
  xvfb xdotool x11-utils bc libxcb1-dev libsm-dev libice-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
