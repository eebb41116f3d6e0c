#!/bin/sh
# The last test: nothing that the tests started is left running. Every process of this user whose command line
# names this build's program (a tmux server and its pane, GNU screen and its window, a program left on a
# pseudo-terminal) must be gone, after a short grace for those that are ending. The program's path comes in
# CHILL_LEFTOVER_PROGRAM, so that this check's own command line does not name it.
program=${CHILL_LEFTOVER_PROGRAM:?}
deadline=$(($(date +%s) + 10))
while :; do
    left=
    for entry in /proc/[0-9]*; do
        [ -O "$entry" ] || continue
        command=$(tr '\0' ' ' <"$entry/cmdline" 2>/dev/null) || continue
        case "$command" in
        *"$program"*) left="$left${entry#/proc/}: $command
" ;;
        esac
    done
    [ -z "$left" ] && exit 0
    [ "$(date +%s)" -ge "$deadline" ] && break
    sleep 0.2
done
printf 'left running by the tests (pid: command line):\n%s' "$left" >&2
exit 1
