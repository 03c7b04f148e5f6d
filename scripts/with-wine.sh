#!/usr/bin/env bash
# Runs a command with a Windows build's Wine prefix ready: one persistent wineserver and a booted
# prefix inside the build folder. The server and the services that booting starts outlive the
# command that started them and keep its standard streams open, so they are started here with
# /dev/null; started by a test program instead, they would hold ctest's pipes forever.
# Usage: scripts/with-wine.sh WIN_BUILD_DIR COMMAND [ARGUMENTS...]
set -uo pipefail
if [ $# -lt 2 ]; then
    echo "usage: scripts/with-wine.sh WIN_BUILD_DIR COMMAND [ARGUMENTS...]" >&2
    exit 2
fi
"$(dirname "$0")/setup.sh" test || exit 1
build=$(cd "$1" && pwd) || exit 1
shift
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
wineserver -p </dev/null >/dev/null 2>&1
wineboot </dev/null >/dev/null 2>&1
# The virtual display has no window manager: Wine then waits two seconds for one at every window
# it hides (each dialog a suite closes) unless its windows are left unmanaged. The build's own
# loader runs reg, so it fits the prefix whatever width the prefix was made for.
"$build/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
"$@"
status=$?
wineserver -k </dev/null >/dev/null 2>&1
exit $status
