#!/usr/bin/env bash
# Runs side_by_side_bench at 1920x1080 and 3840x2160 (or the sizes given), each in a private X
# session and session bus of its own, after installing the peer (flameshot) and ImageMagick when
# they are missing. Extra options go to the benchmark, e.g. --repetitions 3 --idle-seconds 0.
#   tests/bench/side_by_side.sh [--size WxH]... [benchmark options]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
sizes=()
options=()
while [ $# -gt 0 ]; do
    case "$1" in
    --size) sizes+=("$2"); shift 2 ;;
    *) options+=("$1"); shift ;;
    esac
done
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)

missing=()
command -v flameshot >/dev/null || missing+=(flameshot)
[ -x /usr/bin/convert ] && [ -x /usr/bin/display ] || missing+=(imagemagick)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

bench="$top/build/bin/side_by_side_bench"
[ -x "$bench" ] || { echo "build it first: cmake --build build --target side_by_side_bench" >&2; exit 1; }
for size in "${sizes[@]}"; do
    QUILLMARK_TEST_SCREEN="${size}x24" "$top/tests/harness/x_session.sh" "$bench" "${options[@]}"
done
