#!/usr/bin/env bash
# deb_test.sh SOURCE_DIR: the Debian packages in $DUNMARROW_DEB_DIR (built by
# scripts/package.sh, which the test command runs first) unpacked into a
# scratch root: their fields, their file lists, and the game run from there to
# the menu and back out. Exit 77 (skipped) when no packages were built.
set -euo pipefail
source=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
debs=${DUNMARROW_DEB_DIR:-}
if [ -z "$debs" ]; then
  echo "DUNMARROW_DEB_DIR is not set: build the packages with scripts/package.sh first"
  exit 77
fi
game=""
scratch=$(mktemp -d)
trap '[ -z "$game${xserver:-}" ] || kill $game ${xserver:-} 2>/dev/null || true; rm -rf "$scratch"' EXIT

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
main="$debs/dunmarrow_${version}_${arch}.deb"
data="$debs/dunmarrow-data_${version}_all.deb"
tools="$debs/dunmarrow-tools_${version}_${arch}.deb"
for deb in "$main" "$data" "$tools"; do [ -s "$deb" ] || fail "no package $deb"; done

# The game needs its data of the very same version; the data is for every architecture.
dpkg-deb -f "$main" Depends | grep -q "dunmarrow-data (= $version)" || fail "dunmarrow does not depend on dunmarrow-data (= $version)"
dpkg-deb -f "$tools" Depends | grep -q "dunmarrow-data (= $version)" || fail "dunmarrow-tools does not depend on dunmarrow-data (= $version)"
[ "$(dpkg-deb -f "$data" Architecture)" = all ] || fail "dunmarrow-data is not Architecture: all"
# SDL opens libGL.so.1 at run time, which no linked library pulls in; a fatal
# error needs a dialog program; the data only suggests the game, as Debian's games do.
dpkg-deb -f "$main" Depends | tr ',' '\n' | grep -q -x ' *libgl1' || fail "dunmarrow does not depend on libgl1"
# The small dialog program first: zenity would pull in GTK, about 1 GB on a bare system.
[ "$(dpkg-deb -f "$main" Recommends)" = "x11-utils | zenity" ] || fail "dunmarrow does not recommend x11-utils | zenity"
[ "$(dpkg-deb -f "$data" Suggests)" = "dunmarrow" ] || fail "dunmarrow-data does not suggest dunmarrow"
[ -z "$(dpkg-deb -f "$data" Recommends)" ] || fail "dunmarrow-data recommends $(dpkg-deb -f "$data" Recommends)"
for deb in "$main" "$data" "$tools"; do [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "$deb is not in section games"; done

# Which package holds what.
Holds() {   # Holds DEB PATH...
  local deb=$1 list
  shift
  list=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
  for file in "$@"; do grep -q -F -x -e "$file" -e "$file/" <<< "$list" || fail "$(basename "$deb") lacks $file"; done
}
Holds "$main" /usr/games/dunmarrow /usr/games/dunmarrow-config \
  /usr/share/applications/org.dunmarrow.Dunmarrow.desktop /usr/share/applications/org.dunmarrow.Dunmarrow.Config.desktop \
  /usr/share/metainfo/org.dunmarrow.Dunmarrow.metainfo.xml \
  /usr/share/man/man6/dunmarrow.6.gz /usr/share/man/man6/dunmarrow-config.6.gz /usr/share/doc/dunmarrow/copyright
Holds "$data" /usr/share/games/dunmarrow/texts/English.lng /usr/share/games/dunmarrow/texts/English_font.bmp \
  /usr/share/games/dunmarrow/maps/stage4.dnmx /usr/share/games/dunmarrow/music/menu.ogg \
  /usr/share/icons/hicolor/48x48/apps/dunmarrow.png /usr/share/icons/hicolor/256x256/apps/dunmarrow.png
Holds "$tools" /usr/games/dunmarrow-dnmx /usr/games/dunmarrow-review \
  /usr/share/man/man6/dunmarrow-dnmx.6.gz /usr/share/man/man6/dunmarrow-review.6.gz
# No program outside /usr/games, and the data package holds none at all.
dpkg-deb -c "$main" | awk '{print $1, $6}' | grep '^-..x' | grep -v ' \./usr/games/' && fail "a program outside /usr/games"
dpkg-deb -c "$data" | awk '{print $1}' | grep '^-..x' >/dev/null && fail "an executable in dunmarrow-data"

# The copyright file names every licence of what is shipped.
dpkg-deb --fsys-tarfile "$data" | tar -xO ./usr/share/doc/dunmarrow-data/copyright > "$scratch/copyright"
head -1 "$scratch/copyright" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  || fail "copyright is not machine-readable"
for licence in Expat bitstream-vera; do
  grep -q "^License: $licence$" "$scratch/copyright" || fail "copyright lacks the $licence licence"
done

# The player's notes name the programs as installed, and say where the files go.
# (compressed by the build only when it grows past 4 KB)
notes=$(dpkg-deb -c "$main" | awk '{print $6}' | grep -E -x '\./usr/share/doc/dunmarrow/README\.Debian(\.gz)?') \
  || fail "dunmarrow lacks /usr/share/doc/dunmarrow/README.Debian"
if [ "${notes%.gz}" = "$notes" ]; then
  dpkg-deb --fsys-tarfile "$main" | tar -xO "$notes" > "$scratch/README.Debian"
else
  dpkg-deb --fsys-tarfile "$main" | tar -xO "$notes" | gzip -dc > "$scratch/README.Debian"
fi
for words in "dunmarrow-config" "dunmarrow --host" "~/.config/dunmarrow/Dunmarrow.cfg" "~/.local/share/dunmarrow/replays/"; do
  grep -q -F -e "$words" "$scratch/README.Debian" || fail "README.Debian does not say $words"
done
! grep -q -F "build/bin" "$scratch/README.Debian" || fail "README.Debian names the build folder"

# The configurator is a settings program, not a second game in the menu.
dpkg-deb --fsys-tarfile "$main" | tar -xO ./usr/share/applications/org.dunmarrow.Dunmarrow.Config.desktop \
  | grep -x 'Categories=Settings;' > /dev/null || fail "the configurator's desktop entry is not in Settings alone"

# Unpacked, the game runs from the scratch root and finds its data there.
root="$scratch/root"
for deb in "$main" "$data" "$tools"; do dpkg-deb -x "$deb" "$root"; done
"$root/usr/games/dunmarrow" --version | grep -q "^Dunmarrow $version" || fail "dunmarrow --version"
"$root/usr/games/dunmarrow-dnmx" unpack "$root/usr/share/games/dunmarrow/maps/stage1.dnmx" "$scratch/stage1.txt" \
  || fail "dunmarrow-dnmx unpack"
head -c 11 "$scratch/stage1.txt" | grep -q "Korvath Map" || fail "unpacked stage map has no header"
before=$(cd "$root" && find . | LC_ALL=C sort | sha1sum)
source "$source/tests/install/run_to_menu.sh"
RunToMenuAndQuit "$root/usr/games/dunmarrow" "$scratch"
after=$(cd "$root" && find . | LC_ALL=C sort | sha1sum)
[ "$before" = "$after" ] || fail "the game wrote into its install root"
echo "Debian package test passed"
