#!/bin/sh
# The Windows console tests' Wine, for the README's test command: with "setup", a Wine prefix of this run in
# FOLDER and the commands that start chill.exe and the console helper of WINDOWS_BUILD under it, each renamed
# into place once written; where Wine or the cross build is missing, the file "unavailable" says so instead and
# the tests skip with that reason. With "cleanup", the prefix's server ended and FOLDER removed.
# Usage: wine_fixture.sh setup|cleanup FOLDER [WINDOWS_BUILD]
set -eu
action=$1
folder=$2
case "$action" in
cleanup)
    if [ -d "$folder/prefix" ]; then
        WINEPREFIX="$folder/prefix" wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX="$folder/prefix" wineserver -w >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
    exit 0
    ;;
setup) ;;
*)
    echo "usage: $0 setup|cleanup FOLDER [WINDOWS_BUILD]" >&2
    exit 2
    ;;
esac
build=$3
rm -rf "$folder"
mkdir -p "$folder"
unavailable() {
    printf '%s\n' "$1" >"$folder/unavailable.tmp"
    mv "$folder/unavailable.tmp" "$folder/unavailable"
    echo "$1"
    exit 0
}
command -v wine >/dev/null 2>&1 && command -v wineserver >/dev/null 2>&1 ||
    unavailable "Wine is not installed (Debian: wine wine64); tools/windows-tests build runs these tests"
[ -f "$build/chill.exe" ] && [ -f "$build/chill_console_helper.exe" ] ||
    unavailable "no cross-built chill.exe and console helper in $build (cmake --preset windows && cmake --build --preset windows)"
WINEPREFIX="$folder/prefix"
export WINEPREFIX WINEDEBUG=-all
wineboot --init >/dev/null 2>&1 || unavailable "wineboot could not make a Wine prefix"
wine=$(command -v wine)
launcher() {  # NAME PROGRAM
    cat >"$folder/$1.tmp" <<WRAPPER
#!/bin/sh
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all exec '$wine' '$2' "\$@"
WRAPPER
    chmod +x "$folder/$1.tmp"
    mv "$folder/$1.tmp" "$folder/$1"
}
build=$(cd "$build" && pwd)
launcher helper-under-wine "$build/chill_console_helper.exe"
# Wine's console window, in a desktop of its own on the display a test gives it (the prefix's own desktop has none).
cat >"$folder/console-window-under-wine.tmp" <<WRAPPER
#!/bin/sh
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all exec '$wine' explorer /desktop=chill-console,800x600 wineconsole "\$@"
WRAPPER
chmod +x "$folder/console-window-under-wine.tmp"
mv "$folder/console-window-under-wine.tmp" "$folder/console-window-under-wine"
printf 'Z:%s\n' "$build/chill.exe" | tr / '\\' >"$folder/exe.tmp"
mv "$folder/exe.tmp" "$folder/exe"
# Last, as the sign that the rest is in place.
launcher chill-under-wine "$build/chill.exe"
echo "chill.exe of $build under $(wine --version 2>/dev/null)"
