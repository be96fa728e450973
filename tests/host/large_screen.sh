#!/bin/sh
# Runs a test program on an X display of its own with openbox: a screen of
# 3840 x 2160, as a 4K monitor has, where an editor drawn at twice its size
# and the windows it opens fit. The arguments are the program and its own.
exec xvfb-run -a -s "-screen 0 3840x2160x24" sh -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    "$@"
    rc=$?
    kill $wm 2>/dev/null
    exit $rc' sh "$@"
