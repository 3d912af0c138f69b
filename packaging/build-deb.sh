#!/usr/bin/env bash
# Makes the source package and the binary package with dpkg-buildpackage and debian/rules, as a
# distribution does, from a copy of this tree's files that git knows (committed or not; nothing it
# ignores, so no build directory). The results land in OUTDIR: the .dsc and its tarball, the .deb,
# the .buildinfo and the .changes. The build runs on this machine with its installed packages;
# packaging/build-in-chroot.sh builds in a clean chroot instead.
# The unit tests are left out here (the nocheck profile): the release build runs the same ones.
# Usage: packaging/build-deb.sh OUTDIR
set -euo pipefail

if (($# != 1)); then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
outdir=$(cd "$1" && pwd)

version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
tree=$outdir/zeilwacht-$version
rm -rf "$outdir"/zeilwacht[-_]*
mkdir -p "$tree"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files deleted but not yet committed are listed too; tar skips them.
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    tar -C "$source_dir" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$tree" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude='./out' -cf - . | tar -C "$tree" -xf -
fi

cd "$tree"
DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" \
  dpkg-buildpackage --no-sign --build=full --build-profiles=nocheck
rm -rf "$tree"
echo "packages in $outdir:"
ls "$outdir"
