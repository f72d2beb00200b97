#!/bin/sh
# One naming scheme for the configuration-key constants of
# src/core/ConfigKeys.h, applied to the header and every use:
#
#   - the names the system itself gives its sections and keys stay as they
#     are (szAppNameIni, szSec_options, szSec_CurrentOptions, SEC_INTERFACE,
#     KEY_PORT, KEY_MainWindow, KEY_OffsetVal, ...): other parts of the
#     system are written against them;
#   - every other key is KEY_ followed by the key exactly as it is written in
#     X10.INI, every other section SEC_ followed by the section in capitals
#     (KEY_FirstTime "FirstTime", KEY_TYPE "TYPE", SEC_DEVICES "Devices").
#
# The table below lists the constants that do not follow it yet. Running the
# script again changes nothing. With --check it only lists what it would
# change and exits 1 when something is left.
#
# Usage: scripts/rename-config-keys.sh [--check]
set -eu
cd "$(dirname "$0")/.."

# old new
RENAMES='
KEY_DidUpload KEY_Did_Upload
'

files() {
    git ls-files 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp'
}

left=0
echo "$RENAMES" | while read -r old new; do
    [ -n "$old" ] || continue
    hits=$(files | xargs grep -lw -- "$old" || true)
    [ -n "$hits" ] || continue
    if [ "${1:-}" = "--check" ]; then
        echo "$old -> $new:" $hits
        left=1
    else
        # Whole words only, so KEY_X never touches KEY_XY.
        echo "$hits" | xargs sed -i "s/\\b$old\\b/$new/g"
        echo "renamed $old -> $new in" $(echo "$hits" | wc -l) "files"
    fi
    [ "$left" = 0 ] || exit 1
done
