#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that a desktop finds the program
# there: the programs run, the menu entry is valid and names an installed program and icon.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vexatour bin/vexatour-inspect share/applications/vexatour.desktop \
         share/icons/hicolor/scalable/apps/vexatour.svg share/man/man1/vexatour-inspect.1.gz \
         share/man/man1/vexatour.1.gz share/metainfo/org.vexatour.vexatour.metainfo.xml \
         share/bash-completion/completions/vexatour-inspect; do
  [ -e "$prefix/$f" ] || { echo "check-install: $f was not installed" >&2; exit 1; }
done
command -v desktop-file-validate >/dev/null || { echo "no desktop-file-validate: skipped"; exit 77; }
desktop-file-validate "$prefix/share/applications/vexatour.desktop"
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$prefix/share/applications/vexatour.desktop")
icon=$(sed -n 's/^Icon=//p' "$prefix/share/applications/vexatour.desktop")
[ -x "$prefix/bin/$exec_name" ] || { echo "check-install: Exec=$exec_name is not in bin" >&2; exit 1; }
ls "$prefix"/share/icons/hicolor/*/apps/"$icon".* >/dev/null
"$prefix/bin/vexatour-inspect" --version | grep -q '^vexatour-inspect '
echo "check-install: installed and valid in $prefix"
