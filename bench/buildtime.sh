#!/usr/bin/env bash
# How long `make test` takes from a fresh clone on a two-core machine: clones
# this repository's HEAD into a scratch folder, runs make test there pinned to
# two cores (taskset) with JOBS=2 and ccache off, and prints its wall time,
# the CPU time of everything it ran (user + system), the two test runs' own
# wall times, and the wall time two quiet cores would take (CPU / 2 beside
# the measured wall time: on a busy machine the wall time is the others').
#
#   bench/buildtime.sh [-c CORES] [-k] [DIR]
#
# CORES is taskset's list (default 0,1); DIR the folder the clone goes in
# (default a new one under /tmp), removed at the end unless -k. make test's
# own output goes to DIR/make-test.log.
set -euo pipefail

cores=0,1
keep=0
while getopts "c:k" opt; do
  case "$opt" in
    c) cores=$OPTARG ;;
    k) keep=1 ;;
    *) echo "usage: bench/buildtime.sh [-c CORES] [-k] [DIR]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
dir=${1:-$(mktemp -d /tmp/velkor-buildtime-XXXXXX)}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
[[ $keep -eq 1 || $# -gt 0 ]] || trap 'rm -rf "$dir"' EXIT
clone=$dir/velkor
rm -rf "$clone"
git clone -q "$repo" "$clone"
rev=$(git -C "$clone" rev-parse --short HEAD)
ncores=$(taskset -c "$cores" nproc)

log=$dir/make-test.log
times=$dir/time.txt
status=0
(cd "$clone" && CCACHE_DISABLE=1 taskset -c "$cores" /usr/bin/time -o "$times" -f "%e %U %S" \
  make test JOBS="$ncores" >"$log" 2>&1) || status=$?
if [[ ! -s $times ]]; then
  echo "buildtime: no time measured (see $log)" >&2
  exit 1
fi
read -r wall user sys < <(tail -n 1 "$times")
mapfile -t tests < <(grep -o 'Total Test time (real) = *[0-9.]* sec' "$log" | grep -o '[0-9.]*')

echo "make test of $rev from a fresh clone on $ncores cores ($cores), JOBS=$ncores, ccache off:"
printf '  wall %6.0f s (%s)\n' "$wall" "$(date -u -d "@${wall%.*}" +%M:%S)"
cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
printf '  CPU  %6.0f s (user %.0f + system %.0f)\n' "$cpu" "$user" "$sys"
printf '  CPU / %d = %.0f s: the wall time %d quiet cores take at least\n' "$ncores" \
  "$(awk -v c="$cpu" -v n="$ncores" 'BEGIN { print c / n }')" "$ncores"
[[ ${#tests[@]} -ge 1 ]] && printf '  tests (Release) %.0f s of wall time\n' "${tests[0]}"
[[ ${#tests[@]} -ge 2 ]] && printf '  tests (ASan + UBSan) %.0f s of wall time\n' "${tests[1]}"
if [[ $status -ne 0 ]]; then
  echo "buildtime: make test failed with status $status (see $log)" >&2
  trap - EXIT
  exit 1
fi
