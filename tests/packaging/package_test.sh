#!/usr/bin/env bash
# The Debian packages made from a finished build, installed into an empty
# root with dpkg, checked as a user meets them: every file where Debian
# expects it and nothing elsewhere, the programs answer, the manual pages
# render, bash-completion finds quadrelctl's completion, lilv finds the
# plugins in the installed LV2 folder alone, the desktop entry and metainfo
# pass their validators, and lintian finds no error. Depends are checked
# against the build machine's own installed packages: dpkg refuses a
# package whose computed Depends they do not satisfy.
#
#   package_test.sh BUILD_DIR VERSION APP_ID
#
# Runs no compiler: cpack installs what the build made. Run it inside
# scripts/run/isolated (it starts the installed programs).
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
app_id=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export PATH=$PATH:/usr/sbin:/sbin  # dpkg looks for ldconfig
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The packages.
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
debs=()
for p in orvalink tavo-lv2 quadrel-tools; do
  deb=$(echo "$work"/cpack/"${p}_${version}_"*.deb)
  [ -f "$deb" ] || { echo "FAIL: no package $p $version" >&2; ls "$work/cpack" >&2; exit 1; }
  debs+=("$deb")
  fields=$(dpkg-deb -f "$deb" Section Maintainer Depends Description)
  grep -qx "Section: sound" <<<"$fields" || fail "$p: Section is not sound"
  grep -q "^Depends: .*libc6" <<<"$fields" || fail "$p: Depends not computed from its binaries"
  grep -q "^Maintainer: .*@" <<<"$fields" || fail "$p: no maintainer"
  # Nothing needs a maintainer script (no library on the linker's paths).
  scripts=$(dpkg-deb -I "$deb" | grep -Eo "(pre|post)(inst|rm)" || true)
  [ -z "$scripts" ] || fail "$p has maintainer scripts: $scripts"
done

# An empty root whose package database is this machine's.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
if ! dpkg --root="$root" --force-not-root --path-include="*" --log=/dev/null -i "${debs[@]}" >"$work/dpkg.log" 2>&1; then
  grep -v "files list file for package" "$work/dpkg.log" >&2
  echo "FAIL: dpkg could not install the packages" >&2
  exit 1
fi

# Where Debian expects each file: programs in /usr/bin, the LV2 bundle in
# /usr/lib/lv2 (on lilv's default LV2_PATH), data under /usr/share.
hicolor=usr/share/icons/hicolor
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
expected=(
  usr/bin/orvalink
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  "$hicolor/scalable/apps/$app_id.svg"
  usr/lib/lv2/tavo.lv2/manifest.ttl usr/lib/lv2/tavo.lv2/tavo.ttl usr/lib/lv2/tavo.lv2/tavo.so
  usr/lib/lv2/tavo.lv2/tavo_ui.so usr/lib/lv2/tavo.lv2/tavo.so.rsr
  usr/bin/quadrelctl usr/bin/quadrel-sim usr/bin/quadrel-render usr/bin/tavo-host
  "usr/lib/$multiarch/tavo/libTavo.so" "usr/lib/$multiarch/tavo/libTavo.so.rsr"
  usr/share/bash-completion/completions/quadrelctl
)
for size in 16 24 32 48 64 128 256; do expected+=("$hicolor/${size}x$size/apps/$app_id.png"); done
for page in orvalink quadrelctl quadrel-sim quadrel-render tavo-host; do
  expected+=("usr/share/man/man1/$page.1.gz")
done
for p in orvalink tavo-lv2 quadrel-tools; do
  expected+=("usr/share/doc/$p/copyright" "usr/share/doc/$p/changelog.gz")
done
for f in "${expected[@]}"; do [ -f "$root/$f" ] || fail "missing /$f"; done
for deb in "${debs[@]}"; do
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./usr/\(bin\|lib\|share\)/' -e '^\./$' \
    -e '^\./usr/$' -e '^\./usr/\(bin\|lib\|share\)/$' >"$work/stray" || true
  [ -s "$work/stray" ] && fail "$(basename "$deb") installs outside /usr/bin, /usr/lib, /usr/share: $(cat "$work/stray")"
done
for png in "$root/$hicolor"/*/apps/"$app_id".png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not a $size PNG"
done

# The programs answer from where they are installed.
for program in orvalink quadrelctl quadrel-sim quadrel-render tavo-host; do
  [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
  help=$("$root/usr/bin/$program" --help) || fail "$program --help exits $?"
  grep -qi "^usage: $program " <<<"$help" || fail "$program --help: $(head -1 <<<"$help")"
done
# tavo-host finds the module the package installed beside it.
"$root/usr/bin/tavo-host" types | grep -q "Unit 1 Chn 1" || fail "tavo-host types with the installed module"

# Each manual page renders, without a warning from groff.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "^NAME" || fail "man -l $name"
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $name warns: $warnings"
done

# bash-completion loads quadrelctl's completion from the installed data
# folder and completes it. Each case: the line so far | a word it must offer.
cases=(
  "quadrelctl s|scan"
  "quadrelctl |emulations"
  "quadrelctl pipe |goodbye"
  "quadrelctl emulations r|restore"
  "quadrelctl firmware |update"
  "quadrelctl edit 10.77.0.11 |unit"
  "quadrelctl edit 10.77.0.11 2 ph|phantom"
  "quadrelctl edit 10.77.0.11 unit |rate"
)
for c in "${cases[@]}"; do
  line=${c%|*}
  offered=$(XDG_DATA_DIRS="$root/usr/share" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion quadrelctl || exit 3
    read -ra COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$1 COMP_POINT=${#1}
    function=$(complete -p quadrelctl | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    "$function" quadrelctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' _ "$line" 2>&1) || true
  grep -qx "${c#*|}" <<<"$offered" || fail "completing '$line' offers no ${c#*|}: $(echo $offered)"
done
# A setting of one target is not offered for the other.
offered=$(XDG_DATA_DIRS="$root/usr/share" bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion; __load_completion quadrelctl
  COMP_WORDS=(quadrelctl edit 10.77.0.11 unit g) COMP_CWORD=4; _quadrelctl
  printf "%s\n" "${COMPREPLY[@]}"')
[ -z "$offered" ] || fail "unit settings offer channel settings: $offered"

# lilv, given only the installed LV2 folder, lists every Tavo plugin.
plugins=$(LV2_PATH="$root/usr/lib/lv2" lv2ls | grep -c "^https://www.brightholt.example/quadrel/tavo/" || true)
[ "$plugins" -ge 4 ] || fail "lv2ls lists $plugins Tavo plugins in the installed bundle"

# The desktop's validators.
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }

# lintian: no error (its warnings are explained in the README).
if ! lintian --fail-on error "${debs[@]}" >"$work/lintian.log" 2>&1; then
  grep -v "root privileges" "$work/lintian.log" >&2
  fail "lintian"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "packages checked: $(cd "$work/cpack" && echo *.deb)"
