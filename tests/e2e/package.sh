#!/usr/bin/env bash
# The desktop entry, the icons and the Debian package: `cmake --install` puts
# every file in place, `cpack -G DEB` packs the same files with the right
# dependencies, the package's contents run from a temporary root, and
# lintian and desktop-file-validate find no error.
set -u
bin=$1
build=$(cd "$(dirname "$bin")" && pwd)
here=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate convert; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

icon_sizes=(16 22 24 32 48 64 128 256)
expected=(bin/starfield share/applications/starfield.desktop share/man/man6/starfield.6.gz
          share/doc/starfield/copyright share/doc/starfield/changelog.gz)
for size in "${icon_sizes[@]}"; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/starfield.png")
done
window=no
if [[ -f $build/starfield-window.so ]]; then
  window=yes
  expected+=(lib/starfield/starfield-window.so)
fi

# has_files ROOT WHAT: every expected file is under ROOT.
has_files() {
  for file in "${expected[@]}"; do
    [[ -f $1/$file ]] || fail "$2: no $file"
  done
}

# cmake --install, as a user installs into a prefix of their own.
cmake --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install failed"
has_files "$work/prefix" "cmake --install"

# The package, made in a folder of its own so that the build tree stays as it was.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack -G DEB failed"
fi
grep -q 'CMake Warning' "$work/cpack.log" && fail "cpack warned: $(cat "$work/cpack.log")"
deb=$(find "$work/package" -maxdepth 1 -name 'starfield_*.deb' | head -n 1)
if [[ -z $deb ]]; then
  fail "cpack made no starfield_*.deb"
else
  dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' >"$work/contents"
  for file in "${expected[@]}"; do
    grep -qx "usr/$file" "$work/contents" || fail "the package holds no /usr/$file"
  done

  # The program's libraries are needed; the window's only recommended.
  depends=$(dpkg-deb -f "$deb" Depends)
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for library in libc6 libpng16 libgif zlib1g libstdc++6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
  done
  [[ $depends == *libsdl2* ]] && fail "SDL2 is a dependency, not a recommendation: $depends"
  if [[ $window == yes ]]; then
    [[ $recommends == *libsdl2-2.0-0* ]] || fail "Recommends lacks libsdl2-2.0-0: '$recommends'"
  fi
  [[ $(dpkg-deb -f "$deb" Version) == $("$bin" --version | awk '{print $2}') ]] ||
    fail "the package's version is not the program's"

  # Its contents, extracted into a temporary root, run.
  root=$work/root
  dpkg-deb -x "$deb" "$root"
  version=$("$root/usr/bin/starfield" --version 2>&1)
  [[ $version == "$("$bin" --version)" ]] || fail "the packed program's --version: $version"
  mkdir "$work/frames"
  printf 'xx\033' | "$root/usr/bin/starfield" --display=none -X --frames="$work/frames" \
    >"$work/run.out" 2>"$work/run.err"
  status=$?
  [[ $status == 0 ]] || fail "the packed program's headless run: status $status ($(cat "$work/run.err"))"
  grep -q 'the end\.' "$work/run.out" || fail "the packed program's headless run did not end"
  [[ -f $work/frames/000001.png ]] || fail "the packed program's headless run wrote no frame"
  if [[ $window == yes ]]; then
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$root/usr/bin/starfield" \
      --display=window 2>&1 </dev/null)
    [[ $out == *"no display server"* ]] ||
      fail "the packed program does not load its window module: $out"
  fi

  # lintian, its informational tags too (the hardening flags among them):
  # nothing at all. The sanitizer build is never packed for users and has
  # checks of its own instead of the hardening flags (fortifying needs the
  # optimiser), so there only the hardening tags are expected.
  lintian --display-info --display-experimental --pedantic --tag-display-limit 0 "$deb" \
    >"$work/lintian.log" 2>&1 || fail "lintian failed: $(tr '\n' ' ' <"$work/lintian.log")"
  tags=$(grep -E '^[EWIPX]: ' "$work/lintian.log" || true)
  if grep -qx 'STARFIELD_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    tags=$(grep -vE '^I: starfield: hardening-no-(bindnow|fortify-functions|relro) ' <<<"$tags" || true)
  fi
  [[ -z $tags ]] || fail "lintian: $(tr '\n' ' ' <<<"$tags")"

  desktop=$root/usr/share/applications/starfield.desktop
  desktop-file-validate "$desktop" || fail "desktop-file-validate found errors"
  grep -qx 'Exec=starfield --display=window --window-console' "$desktop" ||
    fail "the entry does not start the window as its own console"
  grep -qx 'Icon=starfield' "$desktop" || fail "the entry does not name the icon"

  # Each icon is the size its folder says, a tile with rounded (see-through)
  # corners; the larger ones show stars in the three layer colours.
  for size in "${icon_sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/starfield.png
    [[ -f $icon ]] || continue
    [[ $(convert "$icon" -format '%w %h' info:) == "$size $size" ]] ||
      fail "the ${size}x$size icon is $(convert "$icon" -format '%wx%h' info:)"
    read -r corner centre < <(convert "$icon" -format '%[fx:int(255*p{0,0}.a)] %[fx:int(255*p{w/2,h/2}.a)]' info:)
    ((corner < 128 && centre == 255)) ||
      fail "the ${size}x$size icon's corner and centre alpha: $corner $centre"
    if ((size >= 64)); then
      colours=$(convert "$icon" -alpha off -format %c histogram:info:)
      for grey in '#FFFFFF' '#AAAAAA' '#555555'; do
        grep -q "$grey" <<<"$colours" || fail "the ${size}x$size icon has no star of colour $grey"
      done
    fi
  done
fi

((failures)) && { echo "$failures failure(s)"; exit 1; }
echo "install, package, icons and desktop entry are right"
