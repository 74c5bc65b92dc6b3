#!/bin/bash
# Run inside a fresh Debian system by .ci/check-fresh-systems.sh, as root,
# after the README's lines (so /root/nibring is the clone): the source package
# built as a packager would, from the committed tree, after apt-get build-dep,
# without the page (no emscripten here); lintian of this release on the
# results; a second build in another folder, at another time, without the
# tests, compared byte for byte. Leaves the packages and the source tree for
# the autopkgtest in /srv/package/first/. Each step ends the script when it
# fails, naming itself.
set -uo pipefail
fail() {
  echo "fresh: FAILED at package: $1 (status $2)"
  exit 1
}
mark() { echo "fresh-mark: package: $1 ($((SECONDS - started)) s)"; }
started=$SECONDS
profile=pkg.nibring.noweb
export DEBIAN_FRONTEND=noninteractive

# The committed tree in two folders, as the source package's own tarball.
version=$(sed -n '1s/^nibring (\([^)]*\)).*/\1/p' /root/nibring/debian/changelog)
for build in first second; do
  mkdir -p "/srv/package/$build"
  git -C /root/nibring archive --prefix="nibring-$version/" HEAD | tar -x -C "/srv/package/$build" ||
    fail "git archive into /srv/package/$build" $?
done

apt-get build-dep -y -P "$profile" "/srv/package/first/nibring-$version" >/srv/package/build-dep.log 2>&1 ||
  { s=$?; tail -n 20 /srv/package/build-dep.log; fail "apt-get build-dep -P $profile" $s; }
apt-get install -y --no-install-recommends lintian >/srv/package/lintian-install.log 2>&1 ||
  { s=$?; tail -n 20 /srv/package/lintian-install.log; fail "apt-get install lintian" $s; }
mark "build-dep and lintian installed"

jobs=$(nproc)
(cd "/srv/package/first/nibring-$version" &&
  DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc --build-profiles="$profile") >/srv/package/first.log 2>&1 ||
  { s=$?; tail -n 40 /srv/package/first.log; fail "dpkg-buildpackage -us -uc --build-profiles=$profile" $s; }
grep -hoE '[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' /srv/package/first.log | sed 's/^/fresh: package build: /'
mark "first build, with the tests"

# Every tag lintian shows, pedantic and information ones too; an override
# in debian/ is the only way past one. Debian 12's lintian calls the override
# that Debian 13's needs unused (debian/source/lintian-overrides says why):
# that one tag is let pass.
lintian --pedantic --display-info /srv/package/first/nibring_"$version"_*.changes >/srv/package/lintian.log 2>&1
grep -v 'running with root privileges' /srv/package/lintian.log | sed 's/^/fresh: lintian: /'
tags=$(grep -E '^[EWIP]: ' /srv/package/lintian.log |
  grep -cvE '^I: nibring source: unused-override out-of-date-standards-version( |$)')
echo "fresh: lintian $(dpkg-query -W -f '${Version}' lintian) --pedantic on the source and the binaries: $tags tags"
[ "$tags" = 0 ] || fail "lintian --pedantic" "$tags tags"

(cd "/srv/package/second/nibring-$version" &&
  DEB_BUILD_OPTIONS="parallel=$jobs nocheck" dpkg-buildpackage -us -uc -b --build-profiles="$profile,nocheck") \
  >/srv/package/second.log 2>&1 ||
  { s=$?; tail -n 40 /srv/package/second.log; fail "the second dpkg-buildpackage, nocheck" $s; }
mark "second build, in another folder, nocheck"

differ=0
for deb in /srv/package/first/*.deb; do
  other=/srv/package/second/${deb##*/}
  if cmp -s "$deb" "$other"; then
    echo "fresh: reproducible: ${deb##*/}, $(stat -c %s "$deb") bytes, the same in both builds"
  else
    differ=1
    echo "fresh: NOT reproducible: ${deb##*/}: $(cmp "$deb" "$other" 2>&1 | head -n 1)"
    diff <(dpkg-deb -c "$deb" | awk '{print $1, $3, $6}') <(dpkg-deb -c "$other" | awk '{print $1, $3, $6}') | head -n 20
  fi
done
[ "$differ" = 0 ] || fail "two builds give the same .deb files" 1
