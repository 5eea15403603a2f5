#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lapmira needs.
# Only what is missing is installed, so running it again is cheap. With --fuzz it also installs
# clang and its fuzzer runtime for the fuzz targets (`make fuzz`).
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git
    libsqlite3-dev sqlite3
    zlib1g-dev libminizip-dev unzip zip
    libexpat1-dev
    libcrypto++-dev
    libcurl4-openssl-dev
    libwxgtk3.2-dev libwxgtk-webview3.2-dev
    # The path tests read what the program's windows say through a toolkit module of their own.
    libgtk-3-dev
    # A screen capture marks the screen's drawing surface changed through cairo before it copies.
    libcairo2-dev
    libopenjp2-7-dev
    libicu-dev
    libudev-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libcpp-httplib-dev libssl-dev
    xvfb xauth x11-utils xdotool fonts-dejavu-core
    # The path tests press keys through the X server's test extension.
    libxtst-dev
    gpsbabel libxml2-utils locales
    # The path tests read stored starts in a zone west of UTC; without its file the C library
    # silently reads UTC.
    tzdata
    # The windows' captions catalogues are extracted, merged and compiled with the gettext tools.
    gettext
    # The program opens files and pages with xdg-open; the string tables' full-width signs and
    # the Chinese, Japanese and Korean tables need a font that covers them.
    xdg-utils fonts-noto-cjk
    # The web token rests in the desktop keyring (Secret Service); the tests start a keyring
    # daemon in a private session bus.
    libsecret-1-dev gnome-keyring dbus-daemon dbus-bin
    # The toolkit's own texts (stock buttons, generic dialogs) in the display languages.
    wx3.2-i18n
    # Photo tags are read and written with exiv2 (exiftool where it cannot), JPEG pixels with
    # libjpeg-turbo's lossless transforms.
    libexiv2-dev libturbojpeg0-dev libimage-exiftool-perl
)
if [ "${1:-}" = "--fuzz" ]; then
    packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi

if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# GTK's dialogs (question buttons, file choosers) translate with the process's message locale:
# the program sets the locale of the display language chosen, which must exist on the system.
ui_locales=(de_DE fr_FR it_IT es_ES ja_JP zh_TW)
missing_locales=()
for l in "${ui_locales[@]}"; do
    if ! locale -a 2>/dev/null | grep -qix "$l.utf-\?8"; then
        missing_locales+=("$l")
    fi
done
if [ ${#missing_locales[@]} -ne 0 ]; then
    echo "Generating locales: ${missing_locales[*]}"
    for l in "${missing_locales[@]}"; do
        if grep -q "^# *$l.UTF-8 UTF-8" /etc/locale.gen; then
            $SUDO sed -i "s/^# *\($l.UTF-8 UTF-8\)/\1/" /etc/locale.gen
        elif ! grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen; then
            echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        fi
    done
    $SUDO locale-gen
fi
