# Sourced by the checks that run Windows programs: a scratch directory in
# $work and a private wine prefix inside it, both removed when the check ends.
work="$(mktemp -d)"
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  # The persistent server of this private prefix only.
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
