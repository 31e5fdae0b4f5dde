#!/bin/sh
# Runs a program on a fresh virtual display. Without a window manager the display lacks the
# atoms a window manager makes (WM_STATE, _NET_WM_WINDOW_TYPE, ...); JUCE's X11 peer then uses
# atom 0 in its requests and is stopped by the X error. Make them before the program starts
# (-noreset: the server would forget them when their maker disconnects).
atoms="WM_STATE WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE _NET_WM_PING _NET_WM_STATE
_NET_WM_STATE_HIDDEN _NET_WM_STATE_FULLSCREEN _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL
_NET_WM_WINDOW_TYPE_COMBO _NET_WM_ALLOWED_ACTIONS _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS"
exec xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" sh -c '
for atom in $0; do xprop -root -f "$atom" 8s -set "$atom" x && xprop -root -remove "$atom"; done
exec "$@"' "$atoms" "$@"
