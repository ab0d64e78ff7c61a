# Sourced by the test scripts: `step NAME COMMAND...` runs the command and then says
# how long it took, so that CI's time budget stays in view.
step() {
  local name=$1 start=$SECONDS
  shift
  "$@"
  echo "== $name: $((SECONDS - start)) s" >&2
}
