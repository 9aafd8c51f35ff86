#!/usr/bin/env bash
# Installs the Debian packages velkor needs, and only those that are missing:
# `deps.sh run` what building and running the program takes, `deps.sh deb`
# that and what make deb takes besides, `deps.sh test` those and what the
# tests and benchmarks take besides, `deps.sh fuzz` that and clang with
# libFuzzer for make fuzz; the tests also need two locales that write numbers
# with a decimal comma, generated when missing. Uses sudo when not root. Says
# what it installs.
set -euo pipefail

run_packages=(
  g++ cmake make pkg-config
  libncurses-dev libpng-dev libieee1284-3-dev libsdl2-dev zlib1g-dev libsndfile1-dev libmicrohttpd-dev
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
  python3-pyvisa python3-pyvisa-py lxi-tools
  prometheus python3-prometheus-client
  # systemd-analyze, which checks the log service's unit as installed
  systemd
  lintian mandoc groff man-db desktop-file-utils bash-completion
  locales
)
# Locales the tests run velkor under (a decimal comma, a thousands space).
test_locales=(de_DE.UTF-8 fr_FR.UTF-8)
fuzz_packages=(
  clang libclang-rt-14-dev
)

mode=${1:-test}
case "$mode" in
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

need_root() {
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "velkor: need root or sudo to $1" >&2; exit 1; }
    sudo=(sudo)
  fi
}

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "velkor: installing missing packages: ${missing[*]}"
  need_root "install: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[[ "$mode" == test || "$mode" == fuzz ]] || exit 0
# locale -a spells them de_DE.utf8.
absent=()
for l in "${test_locales[@]}"; do
  locale -a 2>/dev/null | grep -qx "${l%.UTF-8}.utf8" || absent+=("$l")
done
if [[ ${#absent[@]} -gt 0 ]]; then
  echo "velkor: generating locales: ${absent[*]}"
  need_root "generate locales: ${absent[*]}"
  for l in "${absent[@]}"; do
    # Uncomment its line in /etc/locale.gen, or add one.
    if grep -q "^# *$l UTF-8\$" /etc/locale.gen 2>/dev/null; then
      "${sudo[@]}" sed -i "s/^# *$l UTF-8\$/$l UTF-8/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8\$" /etc/locale.gen 2>/dev/null; then
      echo "$l UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    fi
  done
  "${sudo[@]}" locale-gen
fi
