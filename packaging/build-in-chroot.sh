#!/usr/bin/env bash
# Builds the Debian source package of the committed tree the way Debian's build machines do, and
# checks what comes out:
#   1. a bookworm chroot made by mmdebstrap from Debian's archive, cached as a tarball in
#      $TMPDIR/zeilwacht-chroot with its package lists, so made again after a day (or with
#      --refresh) before those lists name packages the archive no longer has;
#   2. the source package, made by dpkg-source from `git archive HEAD`, so what is not committed
#      is not in it;
#   3. pbuilder builds it in a throwaway copy of that chroot holding only the build dependencies,
#      without network, running the unit tests: Build-Depends is complete if this passes;
#   4. reprotest builds it twice in another copy, the second time under another time, time zone,
#      locale, build path, umask, user, file order, host name, kernel and CPU count, and the
#      .debs of the two must be identical byte for byte;
#   5. autopkgtest runs debian/tests against the package installed in a fresh copy, which holds
#      nothing but what the package and its tests depend on;
#   6. lintian --pedantic --display-info on the .dsc, the .changes and the .debs: every tag it
#      shows counts, unless debian/ overrides it with a reason.
# pbuilder rather than sbuild: it runs as root from a plain tarball and needs no schroot entries,
# subordinate user ids or any other set-up on this machine. Only mmdebstrap, pbuilder, lintian and
# dpkg-dev are installed here, and only when missing; everything else lives in the chroot copies,
# which go when the script ends.
# Usage (as root): packaging/build-in-chroot.sh [--refresh]
# The results and logs stay in $TMPDIR/zeilwacht-chroot/out. JOBS (default: all cores) sets how
# many compile jobs a build runs; MIRROR (default http://deb.debian.org) the archive.
set -euo pipefail

die() {
  echo "build-in-chroot: $*" >&2
  exit 1
}
step() { echo "== $(date -u +%T) $*"; }

refresh=0
case "${1:-}" in
  --refresh) refresh=1 ;;
  "") ;;
  *) die "usage: $0 [--refresh]" ;;
esac
[[ $(id -u) -eq 0 ]] || die "run this as root: pbuilder and chroot need it"
command -v git >/dev/null && git -C "$(dirname "$0")" rev-parse HEAD >/dev/null 2>&1 ||
  die "this builds what is committed, so it needs git and a git checkout"

source_dir=$(cd "$(dirname "$0")/.." && pwd)
cache=${TMPDIR:-/tmp}/zeilwacht-chroot
base=$cache/bookworm-$(dpkg --print-architecture).tar.gz
out=$cache/out
work=$cache/work
jobs=${JOBS:-$(nproc)}
mirror=${MIRROR:-http://deb.debian.org}
started=$(date +%s)

# Mounts made inside the chroot copies, undone (innermost first) before anything is removed;
# rm never crosses into a mount that is still there.
mounts=()
cleanup() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -l "${mounts[i]}" 2>/dev/null || true
  done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

# -- tools on this machine ---------------------------------------------------------------------
tools=(mmdebstrap pbuilder lintian dpkg-dev)
missing=()
for tool in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q '^install ok installed' ||
    missing+=("$tool")
done
if ((${#missing[@]})); then
  step "installing the tools: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" ||
    die "could not install ${missing[*]}; try: apt-get update"
fi

mkdir -p "$cache/aptcache" "$out"
rm -rf --one-file-system "$work" "${out:?}"/*
mkdir -p "$work"

# -- 1. the chroot -----------------------------------------------------------------------------
if [[ -f $base ]] && ((!refresh)) && [[ -z $(find "$base" -mmin +1440) ]]; then
  step "chroot: cached $base"
else
  free_kib=$(df -Pk "$cache" | awk 'NR == 2 { print $4 }')
  ((free_kib > 6 * 1024 * 1024)) ||
    die "only $((free_kib / 1024)) MiB free in $cache; the chroot and its builds need 6 GiB"
  step "chroot: making bookworm with mmdebstrap from $mirror"
  # The package lists stay in the tarball: pbuilder installs build dependencies from them.
  new_base=$cache/new-$(basename "$base")
  if ! mmdebstrap --variant=buildd --mode=root --skip=cleanup/apt/lists \
    bookworm "$new_base" \
    "deb $mirror/debian bookworm main" \
    "deb $mirror/debian bookworm-updates main" \
    "deb $mirror/debian-security bookworm-security main" >"$out/mmdebstrap.log" 2>&1; then
    rm -f "$new_base"
    tail -n 5 "$out/mmdebstrap.log" >&2
    die "could not make the bookworm chroot (is $mirror reachable, is there space in $cache?);" \
      "see $out/mmdebstrap.log"
  fi
  mv "$new_base" "$base"
fi

# -- 2. the source package ---------------------------------------------------------------------
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
architecture=$(dpkg --print-architecture)
step "source package zeilwacht $version from $(git -C "$source_dir" rev-parse --short HEAD)"
[[ -z $(git -C "$source_dir" status --porcelain --untracked-files=no) ]] ||
  echo "   (changes not committed are not in it)"
mkdir -p "$work/source"
git -C "$source_dir" archive --format=tar --prefix="zeilwacht-$version/" HEAD | tar -C "$work/source" -xf -
(cd "$work/source" && dpkg-source -b "zeilwacht-$version" >"$out/dpkg-source.log")
cp "$work/source/zeilwacht_$version.dsc" "$work/source/zeilwacht_$version.tar.xz" "$out/"
dsc=$out/zeilwacht_$version.dsc

# -- 3. the clean build ------------------------------------------------------------------------
step "pbuilder: building in a clean chroot (log: $out/pbuilder.log)"
mkdir -p "$out/pbuilder" "$work/pbuilder"
cat >"$work/pbuilderrc" <<EOF
USENETWORK=no
BUILDPLACE=$work/pbuilder
BUILDRESULT=$out/pbuilder
APTCACHE=$cache/aptcache
HOOKDIR=
PBUILDERSATISFYDEPENDSCMD=/usr/lib/pbuilder/pbuilder-satisfydepends-apt
export DEB_BUILD_OPTIONS="parallel=$jobs"
EOF
# Nothing of the caller's environment reaches the build (TMPDIR, DEB_BUILD_OPTIONS, the locale).
if ! env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
  pbuilder build --configfile "$work/pbuilderrc" --basetgz "$base" "$dsc" >"$out/pbuilder.log" 2>&1; then
  tail -n 30 "$out/pbuilder.log" >&2
  die "the build in the clean chroot failed; see $out/pbuilder.log"
fi
grep -E '^(100% tests passed|[0-9]+% tests passed)' "$out/pbuilder.log" | sed 's/^/   unit tests: /' || true

# Unpacks a fresh copy of the chroot in $work/NAME with /proc, /sys, /dev/pts and /dev/shm and
# the shared download cache mounted; runs the rest of its arguments in it.
make_root() {
  local root=$work/$1
  mkdir -p "$root"
  tar -C "$root" -xzf "$base"
  mount -t proc proc "$root/proc" && mounts+=("$root/proc")
  mount -t sysfs sysfs "$root/sys" && mounts+=("$root/sys")
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" && mounts+=("$root/dev/pts")
  mount -t tmpfs tmpfs "$root/dev/shm" && mounts+=("$root/dev/shm")
  mount --bind "$cache/aptcache" "$root/var/cache/apt/archives" &&
    mounts+=("$root/var/cache/apt/archives")
  [[ -e $root/dev/fuse ]] || mknod -m 666 "$root/dev/fuse" c 10 229
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
}
in_root() {
  local root=$work/$1
  shift
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}
apt_in_root() {
  in_root "$1" apt-get install -y -q --no-install-recommends "${@:2}"
}

# -- 4. reproducibility ------------------------------------------------------------------------
step "reprotest: two builds under varied settings (log: $out/reprotest.log)"
make_root reprotest
cp "$dsc" "$out/zeilwacht_$version.tar.xz" "$work/reprotest/tmp/"
# What reprotest's own chroot set-up installs, and a second user to build as.
{
  apt_in_root reprotest reprotest diffoscope-minimal disorderfs fakeroot faketime locales-all sudo \
    util-linux &&
    in_root reprotest apt-get build-dep -y -q "/tmp/zeilwacht_$version.dsc" &&
    in_root reprotest useradd --create-home builder &&
    ln -sf ../proc/self/mounts "$work/reprotest/etc/mtab" &&
    printf '127.0.1.1 %s reprotest-capture-hostname\n' "$(hostname)" >>"$work/reprotest/etc/hosts" &&
    # reprotest calls `sudo -h localhost` to keep sudo from looking the host name up; this sudo
    # takes -h for running on another host and refuses.
    printf '%s\n' '#!/bin/sh' 'echo "$*" >>/tmp/sudo-calls' \
      'if [ "$1" = -h ] && [ "$2" = localhost ]; then shift 2; fi' \
      'exec /usr/bin/sudo "$@"' >"$work/reprotest/usr/local/sbin/sudo" &&
    chmod 755 "$work/reprotest/usr/local/sbin/sudo" &&
    # reprotest keeps one set of packages when diffoscope finds no difference; this keeps both
    # sets as they were, so that they can be compared byte for byte here as well.
    printf '%s\n' '#!/bin/sh' 'for d in "$@"; do' \
      '  [ -d "$d" ] && mkdir -p /tmp/both-builds && cp -r "$d" "/tmp/both-builds/$(basename "$d")"' \
      'done' 'exec /usr/bin/diffoscope "$@"' >"$work/reprotest/usr/local/sbin/diffoscope" &&
    chmod 755 "$work/reprotest/usr/local/sbin/diffoscope"
} >"$out/reprotest-setup.log" 2>&1 || die "could not set up the reprotest chroot; see $out/reprotest-setup.log"
# The unit tests ran in the clean build; here only the packages count. The first build runs on
# one CPU fewer than the jobs, the second on more; the second's clock is always 400 days and 7
# hours ahead (left to itself, reprotest runs it on the real clock half the time).
future=$(($(date +%s) + 400 * 86400 + 7 * 3600))
reprotest_status=0
in_root reprotest DEB_BUILD_OPTIONS="nocheck parallel=$jobs" DEB_BUILD_PROFILES=nocheck \
  sh -c "cd /tmp && reprotest --verbosity=1 --store-dir=/tmp/reprotest-out \
    --min-cpus=$((jobs > 1 ? jobs - 1 : 1)) \
    --vary=+all,domain_host.use_sudo=1,user_group.available+=builder:builder \
    --vary=time.faketimes+=@$future \
    zeilwacht_$version.dsc -- null" >"$out/reprotest.log" 2>&1 || reprotest_status=$?
rm -rf "$out/reprotest"
mkdir -p "$out/reprotest"
cp -r "$work/reprotest/tmp/both-builds/." "$out/reprotest/" 2>/dev/null || true
cp "$work/reprotest/tmp/reprotest-out/"*.diffoscope.out "$out/reprotest/" 2>/dev/null || true
shopt -s nullglob
control_debs=("$out"/reprotest/control/source-root/*.deb)
experiment_debs=("$out"/reprotest/experiment-1/source-root/*.deb)
shopt -u nullglob
((${#control_debs[@]} && ${#experiment_debs[@]})) || {
  tail -n 30 "$out/reprotest.log" >&2
  die "reprotest made no packages (exit $reprotest_status); see $out/reprotest.log"
}
reproducible=1
for deb in "${control_debs[@]}"; do
  twin=$out/reprotest/experiment-1/source-root/$(basename "$deb")
  if [[ -f $twin ]] && cmp -s "$deb" "$twin"; then
    echo "   identical: $(basename "$deb") $(sha256sum <"$deb" | cut -c1-16)"
  else
    echo "   DIFFERENT: $(basename "$deb")"
    reproducible=0
  fi
done
((${#control_debs[@]} == ${#experiment_debs[@]})) || reproducible=0
# What the second build had otherwise.
sed -n '/^INFO:reprotest:build "experiment-1"/,$s/^INFO:reprotest.build:\([A-Z_]*\) variation: /   varied \1: /p' \
  "$out/reprotest.log"
grep -q -- '-u builder -g builder' "$work/reprotest/tmp/sudo-calls" 2>/dev/null &&
  echo "   varied USER_GROUP: builder:builder (the first build ran as root)"
if ((reproducible && reprotest_status == 0)); then
  echo "   reproducible"
else
  tail -n 40 "$out/reprotest.log" >&2
  die "NOT reproducible (reprotest exit $reprotest_status); see $out/reprotest.log"
fi
# The clean build ran its tests; the program it made is the same.
if cmp -s "$out/pbuilder/zeilwacht_${version}_$architecture.deb" \
  "$out/reprotest/control/source-root/zeilwacht_${version}_$architecture.deb"; then
  echo "   the clean build's zeilwacht_${version}_$architecture.deb is identical too"
else
  echo "   note: the clean build's .deb (with tests) differs from reprotest's (without)"
fi

# -- 5. autopkgtest ----------------------------------------------------------------------------
step "autopkgtest: debian/tests against the installed package (log: $out/autopkgtest.log)"
make_root autopkgtest
cp "$dsc" "$out/zeilwacht_$version.tar.xz" "$out/pbuilder/zeilwacht_${version}_$architecture.deb" \
  "$work/autopkgtest/tmp/"
apt_in_root autopkgtest autopkgtest >"$out/autopkgtest-setup.log" 2>&1 ||
  die "could not install autopkgtest in its chroot; see $out/autopkgtest-setup.log"
autopkgtest_status=0
in_root autopkgtest autopkgtest --output-dir=/tmp/autopkgtest-out \
  "/tmp/zeilwacht_${version}_$architecture.deb" "/tmp/zeilwacht_$version.dsc" -- null \
  >"$out/autopkgtest.log" 2>&1 || autopkgtest_status=$?
cp -r "$work/autopkgtest/tmp/autopkgtest-out" "$out/autopkgtest" 2>/dev/null || true
sed 's/^/   /' "$out/autopkgtest/summary" 2>/dev/null || true
grep -h '^caption:' "$out/autopkgtest/caption-stdout" 2>/dev/null | sed 's/^/   /' || true
((autopkgtest_status == 0)) || die "autopkgtest failed (exit $autopkgtest_status); see $out/autopkgtest.log"

# -- 6. lintian --------------------------------------------------------------------------------
step "lintian --pedantic --display-info on the .dsc, .changes and .debs"
changes=$out/pbuilder/zeilwacht_${version}_$architecture.changes
lintian_status=0
lintian --pedantic --display-info --fail-on error,warning,info,pedantic --tag-display-limit 0 \
  "$dsc" "$changes" "$out"/pbuilder/*.deb >"$out/lintian.log" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$out/lintian.log" | sed 's/^/   /' || true
((lintian_status == 0)) || die "lintian shows tags that nothing overrides; see $out/lintian.log"
echo "   no tag but those debian/ overrides with a reason"

step "all passed in $(($(date +%s) - started)) s; packages in $out/pbuilder"
