#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent: it installs
# only what is missing and refreshes the package lists only when it has to install.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libsqlite3-dev
  libgmime-3.0-dev
  libxml2-dev
  libcli11-dev
  # the IMAP client: libetpan for the protocol, GnuTLS for TLS and the certificate checks;
  # its tests run a real Dovecot and make their test CA with certtool
  libetpan-dev
  libgnutls28-dev
  gnutls-bin
  dovecot-core
  dovecot-imapd
  # an IMAP password kept in the desktop's keyring (libsecret); its tests run gnome-keyring's
  # Secret Service on a private session bus
  libsecret-1-dev
  gnome-keyring
  dbus-daemon
  dbus-bin
  # the delivery test: Dovecot's LDA runs corvane filter from a Sieve script (extprograms)
  dovecot-sieve
  # the toolkit's desktop back end and the explorer window (Qt 6 Widgets, the SVG icons) and
  # a font for their windows on Qt's offscreen platform, which the tests and screenshots use
  qt6-base-dev
  qt6-svg-dev
  fonts-dejavu-core
  # scripts/fuzz.sh: the fuzz targets are built with clang and libFuzzer's runtime
  clang
  libclang-rt-dev
  # scripts/kill-test.sh: kills at chosen system calls, and a look into the settings database
  strace
  sqlite3
  # scripts/package-test.sh: cpack's search for the programs and libraries to give dpkg-shlibdeps,
  # the check of the desktop entry, of the package and of its bash completion; the manual page
  # is made from the help
  help2man
  bash-completion
  file
  desktop-file-utils
  lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
