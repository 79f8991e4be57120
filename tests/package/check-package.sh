#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks it with lintian --pedantic (nothing
# but the product texts' own spellings, and no override), its programs with hardening-check
# (position-independent, stack protector, fortified functions, read-only relocations and
# immediate binding, linked dynamically) and its AppStream metadata with appstreamcli, unpacks
# it into a temporary root and runs both programs from there, with a home folder of their own:
# the inspector on the demo disk (as the build's own reads it), the tour's help and one start
# offscreen on the demo disk, and the inspector's bash completion.
#
#   check-package.sh BUILD_DIR FIXTURE_DIR
set -euo pipefail
build=$1
fixtures=$2
for tool in cpack lintian hardening-check appstreamcli dpkg-deb dpkg-shlibdeps desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "check-package: no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }
# What the programs write under the user's home (the tour's settings file) goes here, not into
# the home of whoever runs the test.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -m 700 "$HOME"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/out/vexatour_*.deb)
echo "check-package: built $(basename "$deb")"

# Dependencies from the shared libraries the programs link.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6; do
  [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# Every tag at every level; the only ones left are the spellings of the product's own texts
# ("futher drive degradation", "data transfered"), which the programs show as they are.
lintian --pedantic --display-info --display-experimental --fail-on none --tag-display-limit 0 \
  "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian did not run"; }
cat "$work/lintian.log"
left=$(grep -E '^[EWIPX]: ' "$work/lintian.log" |
  grep -vE '^I: vexatour: spelling-error-in-binary (futher further|transfered transferred) \[usr/bin/vexatour(-inspect)?\]$' || true)
[ -z "$left" ] || fail "lintian --pedantic: $left"

root=$work/root
dpkg-deb -x "$deb" "$root"
[ -z "$(find "$root" -path '*lintian/overrides*')" ] || fail "the package carries a lintian override"
# Debian's hardening, both programs (Debian 12's dpkg-buildflags gives no control-flow
# protection, which the checker would look for too), and neither linked statically.
for program in "$root"/usr/bin/*; do
  hardening-check --nocfprotection "$program" ||
    fail "$(basename "$program") lacks Debian's hardening"
  readelf -d "$program" | grep -q '(NEEDED).*libc\.so' || fail "$(basename "$program") is not linked dynamically"
done
for f in usr/bin/vexatour usr/bin/vexatour-inspect usr/share/applications/vexatour.desktop \
         usr/share/icons/hicolor/scalable/apps/vexatour.svg usr/share/man/man1/vexatour.1.gz \
         usr/share/man/man1/vexatour-inspect.1.gz usr/share/metainfo/org.vexatour.vexatour.metainfo.xml \
         usr/share/bash-completion/completions/vexatour-inspect usr/share/doc/vexatour/copyright; do
  [ -e "$root/$f" ] || fail "$f is not in the package"
done
appstreamcli validate --no-net "$root/usr/share/metainfo/org.vexatour.vexatour.metainfo.xml"
desktop-file-validate "$root/usr/share/applications/vexatour.desktop"
# The manual pages read without a warning.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The programs from the unpacked root.
inspect=$root/usr/bin/vexatour-inspect
tour=$root/usr/bin/vexatour
for flag in --version -V; do
  "$inspect" $flag | grep -q '^vexatour-inspect ' || fail "the inspector's $flag"
  "$root/usr/bin/vexatour" $flag | grep -q '^vexatour ' || fail "the tour's $flag"
done
got=$(TZ=UTC "$inspect" -d "$fixtures/demo.img" volumes)
want=$(TZ=UTC VEXATOUR_DRIVES="$fixtures/demo.img" "$build/vexatour-inspect" volumes)
[ "$got" = "$want" ] || fail "the packaged inspector reads the demo disk otherwise"
"$inspect" -d "$fixtures/demo.img" --json integrity C: | python3 -c '
import json, sys
d = json.load(sys.stdin)
assert d["Result"] == " No Errors found" and d["BytesRead"] > 0, d'
"$tour" --help | grep -q -- '--drive PATH' || fail "the tour's --help"
status=0
"$tour" --no-such-option 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "the tour took an unknown option (status $status)"
# One start on the demo disk, offscreen: past the welcome page, the main window with the tour.
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen VEXATOUR_SCREENSHOT=$work/shot.png \
  VEXATOUR_SCREENSHOT_PAGE=1 timeout 60 "$tour" -d "$fixtures/demo.img" 2>"$work/tour.log" ||
  { cat "$work/tour.log" >&2; fail "the packaged tour did not run"; }
[ -s "$work/shot.png" ] || fail "the packaged tour left no screenshot"
[ -s "$HOME/.config/vexatour/VexaNT.ini" ] || fail "the tour wrote no settings file in its home"

# The bash completion: the commands, the options and the demo disk's letters, also where its
# path has a blank and is typed quoted or with a backslash; none for a disk that cannot be
# read; and what the line holds is never run.
ln -s "$fixtures/demo.img" "$work/my disk.img"
completions=$(PATH=$root/usr/bin:$PATH bash -c '
  source "$1"
  complete_words() { COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vexatour_inspect; echo "[${COMPREPLY[*]}]"; }
  complete_words vexatour-inspect ""
  complete_words vexatour-inspect --dr
  complete_words vexatour-inspect -d "$2" integrity ""
  complete_words vexatour-inspect -d "'"'"'$3/my disk.img'"'"'" backup ""
  complete_words vexatour-inspect --drive "$3/my\\ disk.img" dir ""
  complete_words vexatour-inspect -d "'"'"'$3/no disk.img'"'"'" backup ""
  complete_words vexatour-inspect -d "\$(touch $3/ran)" backup ""' bash \
  "$root/usr/share/bash-completion/completions/vexatour-inspect" "$fixtures/demo.img" "$work")
expected="[drives partitions volumes dir backup integrity files-backup]
[--drive]
[C: D: E:]
[C: D: E:]
[C: D: E:]
[]
[]"
[ "$completions" = "$expected" ] || fail "bash completion gave: $completions"
[ ! -e "$work/ran" ] || fail "bash completion ran a command of the line"
echo "check-package: $(basename "$deb") is lintian-clean, unpacked and runs"
