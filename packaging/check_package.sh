#!/usr/bin/env bash
# Builds the Debian package from a build tree and checks it: lintian, the dependencies read off
# the binaries, the same files as the install rules, and the maintainer script.
# usage: check_package.sh BUILD_DIR VERSION
set -uo pipefail

build=$1
version=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/kit-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if ! out=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" 2>&1); then
  echo "$out"
  echo "FAIL: cpack did not build the package"
  exit 1
fi
deb=$work/out/kit_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no $deb; cpack made: $(ls "$work/out")"
  exit 1
fi

out=$(lintian "$deb" 2>&1 | grep -v '^running with root privileges')
if grep -qE '^[EW]: ' <<<"$out"; then
  fail "lintian:"$'\n'"$out"
fi

depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for dep in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done
contents=$(dpkg-deb -c "$deb")

# The package holds what the install rules install, under /usr.
cmake --install "$build" --prefix "$work/stage/usr" >/dev/null 2>&1 || fail "cmake --install did not succeed"
diff <(cd "$work/stage" && find . -type f | sort) <(awk '$1 !~ /^d/ {print $6}' <<<"$contents" | sort) >"$work/diff" ||
  fail "package and install rules differ:"$'\n'"$(cat "$work/diff")"

# The maintainer script gives echoscope its capability when setcap is there, and never fails the
# installation over it.
dpkg-deb -e "$deb" "$work/control"
postinst=$work/control/postinst
[ -x "$postinst" ] || fail "no executable postinst"
mkdir -p "$work/fake"
for setcap in absent fails succeeds; do
  rm -f "$work/fake/setcap" "$work/calls"
  case $setcap in
    fails) printf '#!/bin/sh\necho "$@" >>"%s"\necho "setcap: no" >&2\nexit 1\n' "$work/calls" >"$work/fake/setcap" ;;
    succeeds) printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/calls" >"$work/fake/setcap" ;;
  esac
  [ -f "$work/fake/setcap" ] && chmod +x "$work/fake/setcap"
  out=$(PATH=$work/fake /bin/sh "$postinst" configure 2>&1)
  status=$?
  [ $status -eq 0 ] || fail "postinst configure with setcap $setcap: exit $status"
  [ -z "$out" ] || fail "postinst configure with setcap $setcap printed: $out"
  if [ "$setcap" = absent ]; then
    [ ! -f "$work/calls" ] || fail "postinst ran a setcap that is not there"
  else
    [ "$(cat "$work/calls" 2>/dev/null)" = "cap_net_raw+ep /usr/bin/echoscope" ] ||
      fail "postinst with setcap $setcap called: $(cat "$work/calls" 2>/dev/null)"
  fi
done
grep -q ' ./usr/bin/echoscope$' <<<"$contents" || fail "the package has no /usr/bin/echoscope"
# Only a fresh configuration sets the capability: removal must not try.
rm -f "$work/calls"
printf '#!/bin/sh\necho "$@" >>"%s"\n' "$work/calls" >"$work/fake/setcap"
PATH=$work/fake /bin/sh "$postinst" abort-remove >/dev/null 2>&1
[ ! -f "$work/calls" ] || fail "postinst abort-remove ran setcap"

if [ $failures -ne 0 ]; then
  echo "$failures problem(s) in the package"
  exit 1
fi
echo "package $(basename "$deb") is clean"
