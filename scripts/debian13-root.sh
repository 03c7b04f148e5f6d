#!/usr/bin/env bash
# A Debian 13 (trixie) root, made with mmdebstrap from the Debian mirror this machine installs
# from, and commands run inside it: the project built and tested with Debian 13's compiler,
# C library, picture libraries and GIMP 3.0, on a Debian 12 machine.
#
# Usage: scripts/debian13-root.sh prepare      make the root (or unpack it from the cache)
#        scripts/debian13-root.sh run CMD...   run CMD in the root, in the current folder
#        scripts/debian13-root.sh shell        an interactive shell in the root
#
# The root is cached in ${XDG_CACHE_HOME:-~/.cache}/button/debian13/ as a zstd tarball, keyed by
# what makes it (make_tarball below, mirror() and scripts/debian13-packages.txt), and unpacked
# beside it; the .debs it was made
# from are kept there too, so a new package list downloads only what is new. The project tree is
# bound in at its own path (read-write: build folders live in it); the rest of the root is
# read-only, so a run leaves it as it found it. Each run has its own mount namespace: /proc, /dev
# (its usual devices and a private pts for terminal tests), /dev/shm and /tmp are mounted there
# and vanish with it, leaving no mount on the machine.
# Environment: BUTTON_DEBIAN_MIRROR overrides the mirror read from /etc/apt/sources.list*.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
tree=$(cd "$here/.." && pwd)
list=$here/debian13-packages.txt
cache=${XDG_CACHE_HOME:-$HOME/.cache}/button/debian13

say() { echo "debian13-root: $*" >&2; }

mirror() {  # the machine's Debian mirror: the first URI of a Debian (not security) entry
    if [ -n "${BUTTON_DEBIAN_MIRROR:-}" ]; then
        echo "$BUTTON_DEBIAN_MIRROR"
        return
    fi
    local uri
    uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        sed -n 's/^URIs:[[:space:]]*//p' | tr ' ' '\n' | grep -E '/debian/?$' | head -1 || true)
    [ -n "$uri" ] || uri=$(grep -hsE '^deb[[:space:]]' /etc/apt/sources.list \
        /etc/apt/sources.list.d/*.list | awk '{for (i = 2; i <= NF; i++) if ($i ~ /^(https?|file):/) {print $i; exit}}' |
        grep -E '/debian/?$' | head -1 || true)
    [ -n "$uri" ] || {
        say "no Debian mirror in /etc/apt/sources.list*; set BUTTON_DEBIAN_MIRROR"
        exit 1
    }
    echo "$uri"
}

packages() {  # the package list, comma-separated
    sed 's/#.*//' "$list" | tr -s ' \t\n' '\n' | grep -v '^$' | paste -sd,
}

make_tarball() {
    command -v mmdebstrap >/dev/null || {
        say "mmdebstrap is missing (scripts/setup.sh test installs it)"
        exit 1
    }
    local debs=$cache/debs start=$SECONDS
    mkdir -p "$debs"
    say "making the root with mmdebstrap from $(mirror) (takes a minute or two)"
    # What no build or test reads is left out: manuals, translations, documentation, GIMP's help,
    # and of the Go sources all but their test pictures. The .debs are synced in before the
    # download and out after it (essential/unlink would otherwise delete them first).
    mmdebstrap --mode=auto --variant=apt --quiet \
        --include="$(packages)" \
        --dpkgopt='path-exclude=/usr/share/man/*' \
        --dpkgopt='path-exclude=/usr/share/locale/*' \
        --dpkgopt='path-include=/usr/share/locale/locale.alias' \
        --dpkgopt='path-exclude=/usr/share/doc/*' \
        --dpkgopt='path-exclude=/usr/share/info/*' \
        --dpkgopt='path-exclude=/usr/share/gimp/3.0/help/*' \
        --dpkgopt='path-exclude=/usr/share/go-*/src/*' \
        --dpkgopt='path-include=/usr/share/go-*/src/image/*' \
        --skip=essential/unlink \
        --setup-hook='mkdir -p "$1"/var/cache/apt/archives/' \
        --setup-hook="sync-in '$debs' /var/cache/apt/archives/" \
        --customize-hook="sync-out /var/cache/apt/archives '$debs'" \
        trixie "$cache/part-$key.tar.zst" "$(mirror)"
    mv "$cache/part-$key.tar.zst" "$tarball"
    # Roots and tarballs of earlier keys are of no further use.
    find "$cache" -maxdepth 1 -name 'root-*' ! -name "root-$key*" -exec rm -rf {} +
    say "root made in $((SECONDS - start)) s: $tarball"
}

# The key: a change to how the root is made, or to what it holds, makes a new one; the rest of
# this script can change without it.
key=$({ declare -f mirror packages make_tarball; cat "$list"; } | sha256sum | cut -c1-16)
tarball=$cache/root-$key.tar.zst
root=$cache/root-$key

prepare() {
    [ -f "$root/.button-root" ] && return
    # One maker at a time: a second waits, then finds the root made.
    mkdir -p "$cache"
    (
        flock 9
        [ -f "$root/.button-root" ] || unpack
    ) 9>"$cache/lock"
}

unpack() {  # the root from its tarball, the tarball made first when missing
    rm -f "$cache"/part-*.tar.zst
    [ -f "$tarball" ] || make_tarball
    local start=$SECONDS
    rm -rf "$root" "$root.part"
    mkdir -p "$root.part"
    if [ "$(id -u)" -eq 0 ]; then
        tar --zstd -xpf "$tarball" -C "$root.part" --numeric-owner
    else
        # A user unpacks it as root of a user namespace; every file is then the user's.
        unshare --map-root-user tar --zstd -xf "$tarball" -C "$root.part" --no-same-owner \
            --exclude='./dev/*'
    fi
    touch "$root.part/.button-root"
    mv "$root.part" "$root"
    say "root unpacked in $((SECONDS - start)) s: $root"
}

# Inside the new namespaces (process 1 of the pid namespace): the mounts, then the command in the
# root as a child, not exec'd, as some programs (xvfb-run) hang as process 1.
inside() {  # inside ROOT TREE WORKDIR CMD...
    local r=$1 t=$2 w=$3
    shift 3
    mount --make-rprivate /
    mkdir -p "$r$t"
    mount --bind "$r" "$r"
    mount -o remount,bind,ro "$r"
    mount -t proc proc "$r/proc"
    mount -t tmpfs -o mode=1777 tmpfs "$r/tmp"
    mount -t tmpfs -o mode=755 tmpfs "$r/dev"
    local d
    for d in null zero full random urandom tty; do
        touch "$r/dev/$d"
        mount --bind "/dev/$d" "$r/dev/$d"
    done
    mkdir "$r/dev/shm" "$r/dev/pts"
    mount -t tmpfs -o mode=1777 tmpfs "$r/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$r/dev/pts"
    ln -s pts/ptmx "$r/dev/ptmx"
    ln -s /proc/self/fd "$r/dev/fd"
    ln -s /proc/self/fd/0 "$r/dev/stdin"
    ln -s /proc/self/fd/1 "$r/dev/stdout"
    ln -s /proc/self/fd/2 "$r/dev/stderr"
    mount --bind "$t" "$r$t"
    chroot "$r" /usr/bin/env -i HOME=/tmp TMPDIR=/tmp LANG=C.UTF-8 TERM="${TERM:-dumb}" \
        PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin XDG_CACHE_HOME=/tmp/cache \
        BUTTON_IN_DEBIAN13=1 \
        /bin/bash -c 'cd "$0" && exec "$@"' "$w" "$@" &
    local child=$!
    trap 'kill -TERM "$child" 2>/dev/null' TERM INT
    wait "$child"
}

run() {  # run CMD...: the command in the root, in the current folder (inside the tree) or the tree
    prepare
    local workdir=$PWD
    case $workdir in "$tree" | "$tree"/*) ;; *) workdir=$tree ;; esac
    local userns=()
    [ "$(id -u)" -eq 0 ] || userns=(--map-root-user)
    # --kill-child: when this script is killed, everything in the namespace goes with it.
    unshare "${userns[@]}" --mount --pid --fork --kill-child \
        bash -c "$(declare -f inside); inside \"\$@\"" inside "$root" "$tree" "$workdir" "$@"
}

case ${1:-} in
    prepare) prepare ;;
    run)
        shift
        [ $# -gt 0 ] || {
            echo "usage: scripts/debian13-root.sh run CMD..." >&2
            exit 2
        }
        run "$@"
        ;;
    shell) run bash -i ;;
    *)
        echo "usage: scripts/debian13-root.sh prepare | run CMD... | shell" >&2
        exit 2
        ;;
esac
