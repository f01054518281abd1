#!/usr/bin/env bash
# install-deps.sh -- install the Debian packages the build needs, when missing.
set -euo pipefail

packages=(cmake make g++ pkg-config libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libpng-dev)
# The install, the package and their checks: manual page linters, the
# launcher's and metadata's validators, dpkg-shlibdeps and lintian, bash
# (with bash-completion) and zsh for the completions' tests.
packages+=(groff-base mandoc desktop-file-utils appstream dpkg-dev lintian bash-completion zsh)
# The desktop window's own libraries, and the X screen and tools its tests drive.
packages+=(libx11-dev libasound2-dev xvfb xdotool x11-utils)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) != 0 ]]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
