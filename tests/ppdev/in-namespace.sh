#!/bin/sh
# Runs a command in a mount namespace of its own where the kernel seems to
# have found a parallel port at 0x378 whose /dev/parport0 is FILE, a ppdev
# device served from user space (velkor-ppdev). libieee1284 finds ports
# through /proc/sys/dev/parport and opens /dev/parportN; here both are made
# up and the rest of the machine is left as it is.
#
#   in-namespace.sh FILE SCRATCH COMMAND [ARG...]
#
# FILE - makes a port whose device file does not exist (ppdev not loaded).
# SCRATCH is an empty directory; a tmpfs on it holds what the namespace
# shows, and goes with it. Needs root (a mount namespace, overlayfs).
set -eu

if [ "${VELKOR_PPDEV_NAMESPACE:-}" != 1 ]; then
    export VELKOR_PPDEV_NAMESPACE=1
    exec unshare --mount --propagation private "$0" "$@"
fi
unset VELKOR_PPDEV_NAMESPACE

[ $# -ge 3 ] || { echo "usage: in-namespace.sh FILE SCRATCH COMMAND [ARG...]" >&2; exit 2; }
file=$1 scratch=$2
shift 2

mount -t tmpfs velkor-ppdev "$scratch"

# The port list as the kernel's parport driver shows it: the two files
# libieee1284 reads, base-addr ("base hibase") and irq (none).
ports=$scratch/sys-dev/parport
mkdir -p "$ports/parport0" "$ports/default"
printf '888\t1912\n' > "$ports/parport0/base-addr"
printf -- '-1\n' > "$ports/parport0/irq"
mount --bind "$scratch/sys-dev" /proc/sys/dev

# /dev as it is, with parport0 added: an overlay on the machine's /dev, the
# mounts below it carried over, the device file bound onto the new node.
mkdir "$scratch/upper" "$scratch/work" "$scratch/dev"
[ "$file" = - ] || : > "$scratch/upper/parport0"
mount -t overlay velkor-dev -o "lowerdir=/dev,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/dev"
for sub in pts shm mqueue hugepages; do
    if mountpoint -q "/dev/$sub"; then mount --rbind "/dev/$sub" "$scratch/dev/$sub"; fi
done
[ "$file" = - ] || mount --bind "$file" "$scratch/dev/parport0"
mount --move "$scratch/dev" /dev

exec "$@"
