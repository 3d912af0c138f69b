#!/usr/bin/env bash
# Checks the Debian packages that dpkg-buildpackage made: the binary package the way a user's
# system would see it (its control fields, the files it puts in place with their owners and modes,
# what desktop-file-validate says, that its AppStream metadata validates), the source package, and
# what lintian says of both. Builds nothing; run the package target first.
# Usage: check_package.sh DIRECTORY VERSION
set -uo pipefail

directory=$1
version=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

architecture=$(dpkg --print-architecture)
package=$directory/zeilwacht_${version}_${architecture}.deb
changes=$directory/zeilwacht_${version}_${architecture}.changes
dsc=$directory/zeilwacht_${version}.dsc
for made in "$package" "$changes" "$dsc"; do
  if [[ ! -f $made ]]; then
    echo "FAIL: no $made; build it with: cmake --build --preset release --target package" >&2
    exit 1
  fi
done

root=$(mktemp -d)
unpacked_source=$(mktemp -d)
trap 'rm -rf "$root" "$unpacked_source"' EXIT
dpkg-deb -x "$package" "$root" || exit 1

# Control fields: name, version, architecture, and dependencies that dpkg-shlibdeps computed
# from the binary (a versioned Qt library and the C library).
field() { dpkg-deb -f "$package" "$1"; }
[[ $(field Package) == zeilwacht ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', not $version"
[[ $(field Architecture) == "$architecture" ]] ||
  fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6; do
  grep -qF "$library (>= " <<<"${depends//, /$'\n'}" ||
    fail "Depends lacks a computed '$library (>= …)': $depends"
done
# Loaded at run time, so named by hand: the X11 platform plugin and Qt's German texts.
for needed in qt6-qpa-plugins qt6-translations-l10n; do
  grep -qx "$needed" <<<"${depends//, /$'\n'}" || fail "Depends lacks $needed: $depends"
done
grep -qx 'qt6-wayland' <<<"$(field Recommends)" || fail "Recommends is '$(field Recommends)'"

# Every file and directory: owned by root, modes as Debian has them.
while read -r mode owner _ _ _ path; do
  [[ $owner == root/root ]] || fail "$path is owned by $owner"
  case $mode in
    d*) [[ $mode == drwxr-xr-x ]] || fail "directory $path has mode $mode" ;;
    -*) ;;
    *) fail "$path is neither file nor directory ($mode)" ;;
  esac
done < <(dpkg-deb -c "$package")

# path, mode, and what `file` must say about it
expected=(
  "usr/bin/zeilwacht|755|ELF .*executable.*, stripped"
  "usr/share/applications/zeilwacht.desktop|644|text"
  "usr/share/icons/hicolor/32x32/apps/zeilwacht.png|644|PNG image data, 32 x 32"
  "usr/share/man/man1/zeilwacht.1.gz|644|gzip compressed data, max compression"
  "usr/share/doc/zeilwacht/copyright|644|text"
  "usr/share/doc/zeilwacht/changelog.gz|644|gzip compressed data, max compression"
  "usr/share/metainfo/org.example.zeilwacht.metainfo.xml|644|XML"
  "usr/share/lintian/overrides/zeilwacht|644|text"
)
for entry in "${expected[@]}"; do
  IFS='|' read -r path mode kind <<<"$entry"
  if [[ ! -f $root/$path ]]; then
    fail "missing /$path"
    continue
  fi
  [[ $(stat -c %a "$root/$path") == "$mode" ]] || fail "/$path has mode $(stat -c %a "$root/$path")"
  [[ $(file -b "$root/$path") =~ $kind ]] || fail "/$path is $(file -b "$root/$path")"
done
listed=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | cut -d'|' -f1 | sort)
[[ $listed == "$wanted" ]] || fail "files differ from the expected ones:"$'\n'"$(diff <(echo "$wanted") <(echo "$listed"))"

# Contents: the changelog's newest entry for this version, the
# copyright file in the machine-readable format, a desktop entry that opens a file.
[[ $(zcat "$root/usr/share/doc/zeilwacht/changelog.gz" | head -n1) == "zeilwacht ($version) "* ]] ||
  fail "changelog does not start with version $version"
head -n1 "$root/usr/share/doc/zeilwacht/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
desktop=$root/usr/share/applications/zeilwacht.desktop
grep -qx 'Exec=zeilwacht %f' "$desktop" || fail "desktop entry does not open a file"
grep -q '^MimeType=.*text/plain;' "$desktop" || fail "desktop entry lacks text/plain"
grep -q '^MimeType=.*text/x-log;' "$desktop" || fail "desktop entry lacks text/x-log"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
# What software centres read: valid AppStream metadata that launches that desktop entry.
metainfo=$root/usr/share/metainfo/org.example.zeilwacht.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">zeilwacht.desktop</launchable>' "$metainfo" ||
  fail "metainfo does not launch zeilwacht.desktop"
grep -q '<release version="'"$version"'"' "$metainfo" || fail "metainfo lacks a release $version"

# The source package: the tree of this version with its debian/ directory, in one tarball, as the
# native format has it.
source_dir=$unpacked_source/zeilwacht
dpkg-source --no-check -x "$dsc" "$source_dir" >/dev/null || fail "dpkg-source -x $dsc"
grep -qx 'Format: 3.0 (native)' "$dsc" || fail "$dsc is not in the native format"
[[ -x $source_dir/debian/rules && -f $source_dir/CMakeLists.txt ]] ||
  fail "the source package lacks debian/rules or CMakeLists.txt"
# The manual page names this version and the release's date, the newest changelog entry's, never
# the day it was built.
released=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Timestamp)
released=$(LC_ALL=C date -u -d "@$released" '+%B %Y')
header=$(zcat "$root/usr/share/man/man1/zeilwacht.1.gz" | head -n1)
[[ $header == ".TH ZEILWACHT 1 \"$released\" \"zeilwacht $version\" \"User Commands\"" ]] ||
  fail "manual page header is not for $version of $released: $header"

# lintian on the .changes sees the source package, the binary packages and the upload itself. Every
# tag it shows, down to the pedantic ones, counts: each one this package accepts is overridden in
# debian/ with its reason.
lintian --pedantic --display-info --fail-on error,warning,info,pedantic --tag-display-limit 0 \
  "$changes" || fail "lintian"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $package: all checks passed"
