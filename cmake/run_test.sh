#!/bin/bash
# Launcher of every test program: runs the command it is given and passes its
# output and exit status through. When the leak checker itself broke down at a
# process's exit ("LeakSanitizer has encountered a fatal error", its tracer
# thread crashed before any verdict), the run says nothing about the code under
# test: the command runs again, up to two more times while the checker keeps
# breaking down (under load it has done so twice in a row), and the last run's
# status stands. Any other failure stands as it is.
log=$(mktemp "${TMPDIR:-/tmp}/varnhold-test.XXXXXX") || exit 125
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
for again in 1 2; do
  if [ "$status" -eq 0 ] || ! grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
    break
  fi
  echo "run_test.sh: the leak checker broke down at exit (status $status); running again ($again of 2)"
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
done
exit "$status"
