#!/usr/bin/env bash
# The GIMP 3 plug-in's release archive, built in the Debian 13 root of scripts/debian13-root.sh
# (libgimp 3 is not in Debian 12), then read back by scripts/check-gimp3-archive.sh:
#   dist/button-VERSION-gimp3-linux-x86_64.tar.gz, one folder of that name holding README.txt,
#   LICENSE, THIRD-PARTY-NOTICES.txt and button-gimp3/ (the plug-in, button.so and
#   libbuttonplatform.so), the folder a user copies into GIMP 3's plug-ins folder as it is.
# As in the other archives the binaries are stripped, their debug information kept beside the
# archives in dist/button-VERSION-debug/gimp3-linux-x86_64/FILE.debug.
# The README names what the files need, as read from them: GIMP 3.0's libraries, the oldest C
# library and C++ library they run with.
# Usage: scripts/package-gimp3.sh [OUT_DIR]   (default build-package: the build in OUT_DIR/gimp3)
# scripts/package.sh calls it beside the other archives.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-package}

if [ -z "${BUTTON_IN_DEBIAN13:-}" ]; then
    scripts/debian13-root.sh prepare
    exec scripts/debian13-root.sh run scripts/package-gimp3.sh "$out"
fi

say() { echo "package-gimp3: $*" >&2; }
dir=$out/gimp3
log=$out/gimp3.log
mkdir -p "$out" dist
say "building the GIMP 3 plug-in in $dir (Debian 13 root)"
# Built with the run paths an install gives, so that the module looks for its platform library
# beside itself alone and not in this build folder too. button-host too, for the check.
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUTTON_TESTS=OFF \
    -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON >"$log" 2>&1 ||
    ! cmake --build "$dir" -j "$(nproc)" --target button-gimp3 button button-host >>"$log" 2>&1; then
    cat "$log" >&2
    say "the build failed (log in $log)"
    exit 1
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
name=button-$version-gimp3-linux-x86_64
bin=$dir/bin
files=(button-gimp3 button.so libbuttonplatform.so)

# What the files ask of the system, from their dynamic sections: the newest symbol version of
# each library they take symbols from is the oldest release of it they run with.
newest() {  # newest PREFIX: the newest PREFIX_x.y version any of the files needs
    local file
    for file in "${files[@]}"; do objdump -T "$bin/$file"; done |
        grep -o "($1_[0-9.]*)" | tr -d '()' | sed "s/^$1_//" | sort -uV | tail -1
}
glibc=$(newest GLIBC)
glibcxx=$(newest GLIBCXX)
gimp_libraries=$(objdump -p "$bin/button-gimp3" | sed -n 's/^ *NEEDED *//p' |
    grep -E '^lib(gimp|gegl|babl)' | paste -sd ' ' | sed 's/ /, /g' | fold -s -w 90 |
    sed 's/^/    /')
built_with="Debian 13 (glibc $(dpkg-query -W -f='${Version}' libc6 | cut -d- -f1), GCC $(gcc -dumpversion), GIMP $(dpkg-query -W -f='${Version}' gimp | cut -d- -f1))"

stage=$out/stage-gimp3
rm -rf "$stage"
mkdir -p "$stage/$name/button-gimp3"
install -m 755 "$bin/button-gimp3" "$stage/$name/button-gimp3/"
# Not executable: the plug-in is the one program in its folder.
install -m 644 "$bin/button.so" "$bin/libbuttonplatform.so" "$stage/$name/button-gimp3/"
debug=dist/button-$version-debug/gimp3-linux-x86_64
rm -rf "$debug"
mkdir -p "$debug"
for file in "${files[@]}"; do
    path=$stage/$name/button-gimp3/$file
    objcopy --only-keep-debug "$path" "$debug/$file.debug"
    strip --strip-unneeded "$path"
    objcopy --add-gnu-debuglink="$debug/$file.debug" "$path"
done
cp LICENSE "$stage/$name/LICENSE"
cat >"$stage/$name/THIRD-PARTY-NOTICES.txt" <<EOF
Third-party software used by Button's GIMP 3 plug-in

No third-party library is included in this archive. button-gimp3 uses the system's GIMP 3.0
libraries (libgimp, GEGL, babl) with GTK 3 and GLib, and every file here the system's C and C++
libraries, each under its own licence as the system ships it: in Debian,
/usr/share/doc/PACKAGE/copyright.
EOF
cat >"$stage/$name/README.txt" <<EOF
Button $version, the GIMP 3 plug-in, for Linux (x86-64)

LICENSE                    Button's licence (MIT)
THIRD-PARTY-NOTICES.txt    the libraries the plug-in uses
button-gimp3/              the plug-in's folder, to copy as it is into GIMP 3's plug-ins folder
  button-gimp3             the plug-in: Filters > Decor > Button... for RGB and grey images
  button.so                the filter module, which the plug-in loads from its own folder
  libbuttonplatform.so     the module's platform library; keep it beside button.so

Needs
  GIMP 3.0 (a plug-in for GIMP 2.10 is button-gimp, in button-$version-linux-x86_64.tar.gz;
  GIMP 2.10 does not load this one), whose libraries it links:
$gimp_libraries
  glibc $glibc or newer, and GCC's C++ library (libstdc++) with GLIBCXX_$glibcxx or newer
  Built on $built_with.

Install
  cp -r button-gimp3 ~/.config/GIMP/3.0/plug-ins/
  (or into \$GIMP3_DIRECTORY/plug-ins/ when GIMP3_DIRECTORY is set), then start GIMP again.

GIMP keeps the dialog's values as it keeps every filter's: the last values, and one set saved
with Save Settings. Scripts call the procedure plug-in-button:
  (plug-in-button #:run-mode RUN-NONINTERACTIVE #:image image #:drawables (vector layer)
                  #:width 12 #:height 12 #:tone 50 #:blur 1)
EOF
archive=dist/$name.tar.gz
tar -C "$stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "$archive" "$name"
say "wrote $archive"
scripts/check-gimp3-archive.sh "$archive" "$bin/button-host"
