#!/bin/sh
# A stand-in for the installer package. "/S /NS /D=<folder>" (the folder may hold blanks and
# come split into several arguments) installs a program "quillmark" into the folder that writes
# its arguments to $STANDIN_STARTED_LOG when set, and exits with $STANDIN_PACKAGE_EXIT
# (default 0); with STANDIN_PACKAGE_NO_PROGRAM set it installs nothing. When
# $STANDIN_PACKAGE_LOG is set, its own arguments go there, one per line.
if [ -n "$STANDIN_PACKAGE_LOG" ]; then printf '%s\n' "$@" > "$STANDIN_PACKAGE_LOG"; fi
[ "$1" = /S ] && [ "$2" = /NS ] || exit 2
shift 2
case "$1" in /D=*) ;; *) exit 2 ;; esac
folder=${*#/D=}
if [ -z "$STANDIN_PACKAGE_NO_PROGRAM" ]; then
    mkdir -p "$folder" || exit 2
    printf '#!/bin/sh\n[ -n "$STANDIN_STARTED_LOG" ] && echo "started $*" > "$STANDIN_STARTED_LOG"\nexit 0\n' > "$folder/quillmark" || exit 2
    chmod 755 "$folder/quillmark"
fi
exit "${STANDIN_PACKAGE_EXIT:-0}"
