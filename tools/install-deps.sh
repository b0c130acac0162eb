#!/usr/bin/env bash
# Installs every Debian package that building, running and testing tavira
# needs, and generates the Hungarian locale the tests also run under. Does
# nothing when all of them are already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev libxkbcommon-dev
  libgtest-dev googletest
  libcurl4-openssl-dev libpugixml-dev libzip-dev libsodium-dev zlib1g-dev libicu-dev
  python3 python3-dbfread python3-dbf python3-pyftpdlib python3-openssl openssl ca-certificates
  poppler-utils fonts-liberation2 libxml2-utils desktop-file-utils locales
)

# The screen tests and the scenarios run once more under a Hungarian desktop's
# locale (tests/CMakeLists.txt).
hungarian_locale="hu_HU.UTF-8"

has_hungarian_locale() {
  # locale -a names it hu_HU.utf8.
  locale -a 2>/dev/null | grep -qix 'hu_HU\.utf-\?8'
}

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if [[ ${#missing[@]} -eq 0 ]] && has_hungarian_locale; then
  exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "error: not root and sudo is not available; install these packages: ${missing[*]}" \
         "and generate the locale $hungarian_locale" >&2
    exit 1
  fi
  as_root=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "Installing missing packages: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

if ! has_hungarian_locale; then
  echo "Generating the locale $hungarian_locale"
  # Enabled in /etc/locale.gen, so that a later locale-gen keeps it.
  if grep -qE "^[[:space:]]*#[[:space:]]*$hungarian_locale UTF-8[[:space:]]*$" /etc/locale.gen 2>/dev/null; then
    "${as_root[@]}" sed -i -E "s/^[[:space:]]*#[[:space:]]*($hungarian_locale UTF-8)[[:space:]]*$/\1/" /etc/locale.gen
  elif ! grep -qE "^[[:space:]]*$hungarian_locale UTF-8[[:space:]]*$" /etc/locale.gen 2>/dev/null; then
    echo "$hungarian_locale UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${as_root[@]}" locale-gen
  if ! has_hungarian_locale; then
    echo "error: the locale $hungarian_locale could not be generated" >&2
    exit 1
  fi
fi
