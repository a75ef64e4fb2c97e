#!/bin/sh
# Renders each manual page as man shows it and fails on a period that the formatter took for the
# end of a sentence inside one (two spaces before a word in lower case, as after "www."), which
# a \& after the period prevents.
set -eu
status=0
for page in "$@"; do
    found=$(groff -man -Tutf8 -rLL=1000n -P-cbou "$page" 2>/dev/null | grep -nE '[[:alnum:]]\.  [a-z]' || true)
    if [ -n "$found" ]; then
        echo "$page: a period taken for a sentence's end:"
        echo "$found"
        status=1
    fi
done
exit $status
