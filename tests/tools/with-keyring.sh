#!/bin/sh
# Runs a command on a private session bus with a keyring daemon of its own, unlocked, in a
# temporary HOME: the tests of the token's keyring entry meet a real Secret Service and never
# touch a user's keyring.
set -u
home=$(mktemp -d)
mkdir -p "$home/run" && chmod 700 "$home/run"
HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" LAPMIRA_KEYRING_TEST=1 \
dbus-run-session -- sh -c '
    printf "keyring-test" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    daemon=$!
    i=0
    until dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do
        i=$((i + 1))
        [ $i -gt 100 ] && { echo "no Secret Service came up" >&2; kill $daemon; exit 1; }
        sleep 0.1
    done
    "$@"
    rc=$?
    kill $daemon 2>/dev/null
    wait $daemon 2>/dev/null
    exit $rc' sh "$@"
rc=$?
rm -rf "$home"
exit $rc
