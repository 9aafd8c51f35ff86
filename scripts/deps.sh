#!/usr/bin/env bash
# Installs the Debian packages velkor needs, and only those that are missing:
# `deps.sh run` what building and running the program takes, `deps.sh deb`
# that and what make deb takes besides, `deps.sh test` those and what the
# tests and benchmarks take besides, `deps.sh fuzz` that and clang with
# libFuzzer for make fuzz. Uses sudo when not root. Says what it installs.
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config
  libncurses-dev libpng-dev libieee1284-3-dev libsdl2-dev libzip-dev libsndfile1-dev
)
# dpkg-shlibdeps (dpkg-dev) and file, which CPack's DEB generator runs.
deb_packages=(
  dpkg-dev file
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  tmux xvfb xdotool x11-apps imagemagick gtkwave
  libfuse3-dev fuse3
  sox sigrok-cli zip unzip gnuplot-nox pulseview python3 time
  strace
  lintian mandoc groff man-db desktop-file-utils bash-completion
)
fuzz_packages=(
  clang libclang-rt-14-dev
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  deb) packages=("${run_packages[@]}" "${deb_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${deb_packages[@]}" "${test_packages[@]}") ;;
  fuzz) packages=("${run_packages[@]}" "${deb_packages[@]}" "${test_packages[@]}" "${fuzz_packages[@]}") ;;
  *) echo "usage: deps.sh run|deb|test|fuzz" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "velkor: installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "velkor: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
