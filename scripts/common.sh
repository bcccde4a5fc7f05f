# Shared by scripts/run, scripts/test and scripts/bench: install what is missing, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# SANITIZE=address,undefined or SANITIZE=thread builds in its own folder (build-address-undefined...).
SANITIZE="${SANITIZE:-}"
if [ -n "$SANITIZE" ]; then
  BUILD_DIR="${BUILD_DIR:-$ROOT/build-${SANITIZE//,/-}}"
else
  BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
fi
JOBS="${JOBS:-$(nproc)}"

install_packages() {
  local wanted=() missing=()
  while read -r line; do
    line="${line%%#*}"; line="$(echo "$line" | xargs)"
    [ -n "$line" ] && wanted+=("$line")
  done < "$ROOT/scripts/packages.txt"
  wanted+=("$@")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

configure_and_build() {
  local extra=("$@")
  if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
    # Paths relative to the checkout, so clones and work trees in other folders share hits.
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
    ccache --max-size=5G >/dev/null 2>&1 || true
  fi
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "-DSANITIZE=$SANITIZE" "${extra[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The sanitizers' run-time options for tests under SANITIZE builds, with the suppression files
# for reports inside system libraries that no code of ours takes part in (each file says why).
export_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1}"
  local suppressions="$ROOT/scripts/sanitizers"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:$TSAN_OPTIONS"
}
