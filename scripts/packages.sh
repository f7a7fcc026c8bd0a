#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail

NURE_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git patch
    juce-modules-source lv2-dev libfftw3-dev
    libasound2-dev libjack-jackd2-dev libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    # The window tests move the pointer through the X server's XTEST extension.
    libxtst-dev
    libgl-dev libjpeg-dev libpng-dev libflac-dev libvorbis-dev zlib1g-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth lilv-utils python3
    # lv2_validate (lv2-dev) checks the LV2 bundle's description with sord_validate.
    sordi
    # The comma-decimal locale the tests run hosts in is made from its sources (localedef).
    locales
    # The formatting check (scripts/check-format.sh) needs this exact version.
    clang-format-14
    # Real LV2 hosts for the window tests: jalv (GTK 3 and Qt 5, embedding through suil, whose
    # Qt module needs the X11 extras), a JACK server with its tools, a window manager.
    jalv libqt5x11extras5 jackd2 openbox
)
# Further packages a caller asks for (the setup command adds the hosts to try the plug-in in).
NURE_PACKAGES+=("$@")

missing=()
for p in "${NURE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing missing packages: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
