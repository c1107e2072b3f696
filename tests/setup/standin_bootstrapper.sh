#!/bin/sh
# A stand-in for the page-engine bootstrapper. It writes its arguments to
# $STANDIN_BOOTSTRAPPER_LOG, then, with STANDIN_BOOTSTRAPPER_UNHIDE naming a mount that hides
# the WebKitGTK library, removes that mount (the runtime loads again, as after an install),
# and exits with $STANDIN_BOOTSTRAPPER_EXIT (default 1).
printf '%s\n' "$@" > "$STANDIN_BOOTSTRAPPER_LOG"
if [ -n "$STANDIN_BOOTSTRAPPER_UNHIDE" ]; then
    umount "$STANDIN_BOOTSTRAPPER_UNHIDE" || exit 3
fi
exit "${STANDIN_BOOTSTRAPPER_EXIT:-1}"
