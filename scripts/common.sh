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
# Parallel jobs: one a core, held to what the memory available at the start holds (other
# builds on the machine included). The heaviest compile job (a scene test source) peaks near
# 500 MB, 750 MB under the sanitizers (/usr/bin/time -v); each figure below doubles that, for
# the links and tests that run beside the compiles. A sanitizer build
# at one job a core was killed for memory on a 24 GB machine. VIREO_JOB_MB sets another
# figure, JOBS the count itself.
default_jobs() {
  local cores available per_job jobs
  cores="$(nproc)"
  available="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)"
  if [ -n "${VIREO_JOB_MB:-}" ]; then
    per_job="$VIREO_JOB_MB"
  elif [ -n "$SANITIZE" ]; then
    per_job=1536
  else
    per_job=1024
  fi
  jobs="$cores"
  if [ -n "$available" ] && [ "$available" -gt 0 ]; then
    jobs=$(( available / per_job ))
    [ "$jobs" -gt "$cores" ] && jobs="$cores"
    [ "$jobs" -lt 1 ] && jobs=1
    [ "$jobs" -lt "$cores" ] && echo "jobs: $jobs, as $available MB available hold (of $cores cores)" >&2
  fi
  echo "$jobs"
}
JOBS="${JOBS:-$(default_jobs)}"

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
