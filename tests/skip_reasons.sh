#!/bin/sh
# Run by ctest after the tests: each test that was skipped, with the reason it gave (the records that
# tests/support/skip_record.cpp leaves in FOLDER). With --clear, run before the tests, it removes the last run's.
if [ "$1" = --clear ]; then
    rm -rf "$2"
    exit 0
fi
[ -d "$1" ] || exit 0
for record in "$1"/*; do
    [ -f "$record" ] && printf 'skipped: %s' "$(cat "$record")" && echo
done
exit 0
