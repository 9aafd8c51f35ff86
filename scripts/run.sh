#!/usr/bin/env bash
# make run: starts velkor as a job of its own in the terminal, so Ctrl+C goes
# to velkor alone (its way out, status 130) and make never sees it.
[[ -t 0 ]] && set -m
"$@"
status=$?
[[ $status -eq 130 ]] && exit 0
exit $status
