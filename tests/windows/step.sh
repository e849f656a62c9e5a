# Sourced by the Windows test scripts. `step COMMAND...` runs one step, its
# output kept in a file (Wine's services may hold a pipe open long after);
# where it fails, the test ends saying which command failed, with its exit
# status and its output.
step() {
  local log status=0
  log=$(mktemp)
  "$@" </dev/null >"$log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    printf 'this step failed with exit status %d: %s\n' "$status" "$*"
    sed 's/^/  | /' "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
}
