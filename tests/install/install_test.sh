#!/usr/bin/env bash
# install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d)
trap 'kill ${game:-} ${xserver:-} 2>/dev/null || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
root="$scratch/root"

# The file list: programs, data folder, desktop files, icons, metainfo, man pages.
for file in usr/bin/dunmarrow usr/bin/dunmarrow-config \
    usr/share/dunmarrow/texts/English.lng usr/share/dunmarrow/texts/Cestina_font_a.bmp \
    usr/share/dunmarrow/models/actors/knight/shield.dnm usr/share/dunmarrow/maps/stage4.dnmx \
    usr/share/dunmarrow/sounds/magic.wav usr/share/dunmarrow/music/menu.ogg \
    usr/share/applications/org.dunmarrow.Dunmarrow.desktop \
    usr/share/applications/org.dunmarrow.Dunmarrow.Config.desktop \
    usr/share/metainfo/org.dunmarrow.Dunmarrow.metainfo.xml \
    usr/share/icons/hicolor/48x48/apps/dunmarrow.png usr/share/icons/hicolor/128x128/apps/dunmarrow.png \
    usr/share/icons/hicolor/256x256/apps/dunmarrow.png \
    usr/share/man/man6/dunmarrow.6 usr/share/man/man6/dunmarrow-config.6; do
  [ -e "$root/$file" ] || fail "not installed: $file"
done
[ -x "$root/usr/bin/dunmarrow" ] || fail "the game is not executable"
# Nothing but the two programs goes into bin, and no program into the data folder.
extra=$(ls "$root/usr/bin" | grep -v -x -e dunmarrow -e dunmarrow-config || true)
[ -z "$extra" ] || fail "unexpected programs in bin: $extra"
[ ! -e "$root/usr/share/dunmarrow/Dunmarrow" ] || fail "a program in the data folder"
[ ! -e "$root/usr/share/dunmarrow/icons" ] || fail "desktop icons inside the data folder"

desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
grep -q -x 'Categories=Game;ActionGame;' "$root/usr/share/applications/org.dunmarrow.Dunmarrow.desktop" || fail "the game is not a game"
grep -q -x 'Categories=Settings;' "$root/usr/share/applications/org.dunmarrow.Dunmarrow.Config.desktop" \
  || fail "the configurator is listed as something other than settings"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.dunmarrow.Dunmarrow.metainfo.xml" >/dev/null \
  || fail "appstreamcli validate"
for page in dunmarrow dunmarrow-config; do
  out=$(MANWIDTH=80 man -l "$root/usr/share/man/man6/$page.6" 2>/dev/null | col -b) || fail "man -l $page"
  echo "$out" | grep -q "SYNOPSIS" || fail "man page $page has no synopsis"
done

# One version everywhere: the programs, the man pages, the metainfo and the package's changelog.
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
[ "$version" = 1.0.2.60 ] || fail "debian/changelog names version $version"
[ "$("$root/usr/bin/dunmarrow" --version)" = "Dunmarrow $version" ] || fail "dunmarrow --version"
[ "$("$root/usr/bin/dunmarrow-config" --version)" = "Korvath Dunmarrow Configurator $version" ] \
  || fail "dunmarrow-config --version"
"$root/usr/bin/dunmarrow-config" --help | grep -q "Usage: dunmarrow-config" || fail "dunmarrow-config --help"
for page in dunmarrow dunmarrow-config; do
  head -1 "$root/usr/share/man/man6/$page.6" | grep -q -F "\"Dunmarrow $version\"" || fail "man page $page: not version $version"
done
grep -q -F "<release version=\"$version\"" "$root/usr/share/metainfo/org.dunmarrow.Dunmarrow.metainfo.xml" \
  || fail "the metainfo's newest release is not $version"

# The installed game, started by its name on the PATH from an unrelated folder.
before=$(cd "$root" && find . | LC_ALL=C sort | sha1sum)
source "$source/tests/install/run_to_menu.sh"
PATH="$root/usr/bin:$PATH" RunToMenuAndQuit dunmarrow "$scratch"
after=$(cd "$root" && find . | LC_ALL=C sort | sha1sum)
[ "$before" = "$after" ] || fail "the game wrote into the install prefix"
echo "install test passed"
