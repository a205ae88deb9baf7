#!/usr/bin/env bash
# install_test.sh BUILD SOURCE CORPUS CMAKE CPACK [MIME_PROBE]
# Installs the build into a temporary prefix, checks the file list and every installed file
# with the desktop's tools, looks up the file types of real tunes, of our playlists and of a
# Perl script and Shoutcast playlists that must keep theirs, and builds and lists the package.
set -euo pipefail
build=$1 source=$2 corpus=$3 cmake=$4 cpack=$5 probe=${6:-}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is missing (deps/debian-packages.txt)" >&2; exit 1; }; }
for tool in desktop-file-validate appstreamcli update-mime-database xdg-mime mimetype gio man \
  dpkg-deb dpkg-shlibdeps; do
  need "$tool"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ovix-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
gui=no
[[ -x $build/bin/ovix ]] && gui=yes

# What the prefix must hold, no more and no less.
expected() {
  echo bin/ovix-play
  echo bin/tarnok
  echo share/man/man1/ovix-play.1
  echo share/man/man1/ovix.1
  echo share/man/man1/tarnok.1
  echo share/mime/packages/io.github.ovix.Ovix.xml
  echo share/ovix/demo.azx
  echo share/ovix/demo.psg
  echo share/ovix/demo.vtx
  if [[ $gui == yes ]]; then
    echo bin/ovix
    echo share/applications/io.github.ovix.Ovix.desktop
    echo share/metainfo/io.github.ovix.Ovix.metainfo.xml
    for size in 16 22 24 32 48 64 128 256; do
      echo "share/icons/hicolor/${size}x${size}/apps/io.github.ovix.Ovix.png"
    done
    echo share/icons/hicolor/scalable/apps/io.github.ovix.Ovix.svg
  fi
}
expected | sort >"$work/expected"

# 1. The prefix, and DESTDIR in front of it (with the package's prefix, /usr).
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" || fail "installed files differ from the list"
DESTDIR=$work/dest "$cmake" --install "$build" --prefix /usr >/dev/null
(cd "$work/dest/usr" && find . -type f | sed 's|^\./||' | sort) >"$work/staged"
diff -u "$work/expected" "$work/staged" || fail "DESTDIR install differs from the list"
[[ $(find "$work/dest" -mindepth 1 -maxdepth 1) == "$work/dest/usr" ]] || fail "DESTDIR install wrote outside the prefix"
"$prefix/bin/tarnok" | grep -q "TARNOK infile outfile E" || fail "installed tarnok does not run"
"$prefix/bin/ovix-play" --version >/dev/null || fail "installed ovix-play does not run"
# With no file named, the installed player takes the installed demo tune, not the source tree's.
"$prefix/bin/ovix-play" --info --json | grep -qF "\"path\":\"$prefix/bin/../share/ovix/demo.vtx\"" ||
  fail "installed ovix-play does not find share/ovix/demo.vtx"

# 2. The files, through the tools that read them.
for page in ovix ovix-play tarnok; do
  text=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" 2>"$work/man.err") ||
    fail "man -l $page.1"
  [[ -s $work/man.err ]] && { cat "$work/man.err" >&2; fail "man -l $page.1 warns"; }
  grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" || fail "$page.1 lacks NAME or SYNOPSIS"
done
if [[ $gui == yes ]]; then
  desktop-file-validate "$prefix/share/applications/io.github.ovix.Ovix.desktop" ||
    fail "desktop-file-validate"
  appstreamcli validate --no-net "$prefix/share/metainfo/io.github.ovix.Ovix.metainfo.xml" ||
    fail "appstreamcli validate"
  # The entry offers exactly the types of our MIME package.
  entry=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/io.github.ovix.Ovix.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
  ours=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$prefix/share/mime/packages/io.github.ovix.Ovix.xml" | sort)
  [[ $entry == "$ours" ]] || fail "desktop entry types ($entry) are not the MIME package's ($ours)"
fi

# 3. File types, in two layouts. The prefix: its own database, read before the system's (as
# /usr/local or ~/.local would be); there the package has no playlist globs. The package's: our
# types and the system's in one database, as /usr/share/mime is with the package installed.
# Never the user's own database.
update-mime-database "$prefix/share/mime" 2>/dev/null || fail "update-mime-database (prefix)"
merged=$work/merged/share/mime
mkdir -p "$merged/packages"
cp /usr/share/mime/packages/*.xml "$work/dest/usr/share/mime/packages/io.github.ovix.Ovix.xml" \
  "$merged/packages/"
update-mime-database "$merged" 2>/dev/null || fail "update-mime-database (package)"
export XDG_DATA_HOME=$work/nohome
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID

files=$work/files
mkdir -p "$files"
cp "$source/tests/install/fixtures/"* "$files/"
cp "$source/assets/demo.psg" "$source/assets/demo.vtx" "$source/assets/demo.azx" "$files/"
# Look-alikes that must keep other types: an LHA archive not named .ym, text starting "ay".
first_lh5=$(ls "$corpus"/lh5/*.ym 2>/dev/null | head -n 1 || true)
[[ -n $first_lh5 ]] && cp "$first_lh5" "$files/archive.lzh"
printf 'ay, the chip of the Spectrum 128\n' >"$files/ay-notes.txt"

# Each line: the layout, the name, then the type each lookup must give: xdg-mime on a plain
# desktop (File::MimeInfo: the heaviest glob settles a name two types share), xdg-mime on GNOME
# (GLib) and Qt (the desktop player's own file dialog), which weigh content between such types.
cases=$work/cases
{
  for layout in prefix package; do
    echo "$layout demo.psg audio/x-psg audio/x-psg audio/x-psg"
    echo "$layout demo.vtx audio/x-vtx audio/x-vtx audio/x-vtx"
    echo "$layout demo.azx audio/x-azx audio/x-azx audio/x-azx"
    for f in script.pl strict.pl bare.pl; do
      echo "$layout $f application/x-perl application/x-perl application/x-perl"
    done
    for f in radio.pls bom.pls; do echo "$layout $f audio/x-scpls audio/x-scpls audio/x-scpls"; done
    echo "$layout ay-notes.txt text/plain text/plain text/plain"
    [[ -n $first_lh5 ]] && echo "$layout archive.lzh application/x-lha application/x-lha application/x-lha"
  done
  echo "prefix tunes.pl application/x-perl application/x-perl application/x-perl"
  echo "prefix tunes.pls audio/x-scpls audio/x-scpls audio/x-scpls"
  echo "package tunes.pl application/x-perl audio/x-ovix-playlist audio/x-ovix-playlist"
  echo "package tunes.pls audio/x-scpls audio/x-ovix-playlist audio/x-ovix-playlist"
  # Every corpus file in the prefix layout; the first of each kind in the package's, whose song
  # rules are the same.
  for kind in psg:audio/x-psg vtx:audio/x-vtx ym:audio/x-ym lh5:audio/x-ym; do
    first=yes
    for f in "$corpus/${kind%%:*}"/*; do
      [[ -f $f && $f != *.tsv && $f != *.md ]] || continue
      cp "$f" "$files/"
      t=${kind#*:}
      echo "prefix $(basename "$f") $t $t $t"
      [[ $first == yes ]] && echo "package $(basename "$f") $t $t $t"
      first=no
    done
  done
} >"$cases"
[[ -d $corpus ]] || echo "corpus absent ($corpus): its files are skipped"

use_layout() {
  if [[ $1 == prefix ]]; then
    export XDG_DATA_DIRS=$prefix/share:/usr/share
  else
    export XDG_DATA_DIRS=$work/merged/share
  fi
}
checked=0
while read -r layout name want_plain want_glib want_qt; do
  use_layout "$layout"
  got=$(xdg-mime query filetype "$files/$name")
  [[ $got == "$want_plain" ]] || fail "xdg-mime ($layout): $name is $got, not $want_plain"
  got=$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$files/$name")
  [[ $got == "$want_glib" ]] || fail "xdg-mime on GNOME ($layout): $name is $got, not $want_glib"
  checked=$((checked + 1))
done <"$cases"
# Qt: one run per layout over all its files.
if [[ -n $probe ]]; then
  for layout in prefix package; do
    use_layout "$layout"
    mapfile -t names < <(awk -v l="$layout" '$1 == l {print $2}' "$cases")
    mapfile -t wants < <(awk -v l="$layout" '$1 == l {print $5}' "$cases")
    mapfile -t gots < <("$probe" "${names[@]/#/$files/}")
    for i in "${!names[@]}"; do
      [[ ${gots[i]:-} == "${wants[i]}" ]] || fail "Qt ($layout): ${names[i]} is ${gots[i]:-nothing}, not ${wants[i]}"
    done
  done
fi
unset XDG_DATA_DIRS
echo "file types of $checked files checked"

# 4. The Debian package, built from the same tree and listed.
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$work"/pkg/ovix_*.deb 2>/dev/null | head -n 1 || true)
if [[ -z $deb ]]; then
  fail "no package built"
else
  dpkg-deb -I "$deb" >"$work/info"
  grep -q "^ Package: ovix$" "$work/info" || fail "package name"
  grep -q "^ Depends:.*libc6" "$work/info" || fail "no library dependencies (shlibdeps)"
  grep -q "^ Depends:.*libsndfile1" "$work/info" || fail "no libsndfile dependency (loaded at run time)"
  [[ $gui == no ]] || grep -q "^ Depends:.*libqt6widgets6.*" "$work/info" || fail "no Qt dependency"
  dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./usr/||' | sort >"$work/packaged"
  diff -u "$work/expected" "$work/packaged" || fail "package files differ from the list"
fi

[[ $failures -eq 0 ]] || { echo "$failures failures" >&2; exit 1; }
echo "install test passed"
