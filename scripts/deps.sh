# Shared by ./run and ./test: the Debian packages the project needs, a function that
# installs only the missing ones, and the build step. Source it; do not run it.

FRONDEL_PACKAGES=(
  cmake ninja-build g++
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox xdotool x11-utils xclip
  dbus at-spi2-core python3-pyatspi
  libpugixml-dev libmd4c-dev nlohmann-json3-dev libabsl-dev libre2-dev pkg-config zlib1g-dev libsqlite3-dev libssl-dev
  poppler-utils cups cups-client cups-bsd printer-driver-cups-pdf
  fonts-dejavu-core
  clang libclang-rt-14-dev
  desktop-file-utils appstream dpkg-dev man-db groff-base xdg-user-dirs
  shared-mime-info libglib2.0-bin lintian
)

FRONDEL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# True when the package is installed (not merely known or half-removed).
frondel_has_package() {
  dpkg -s "$1" 2>/dev/null | grep -q '^Status: install ok installed'
}

# Installs the packages that are missing; nothing happens when all are there.
frondel_install_deps() {
  local missing=() p
  for p in "${FRONDEL_PACKAGES[@]}"; do
    frondel_has_package "$p" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing missing packages: ${missing[*]}" >&2
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
}

# FRONDEL_JOBS overrides the parallel job count (default: the number of processors).
frondel_jobs() { echo "${FRONDEL_JOBS:-$(nproc 2>/dev/null || echo 2)}"; }

# frondel_build <build folder> [extra cmake arguments...]: configures (Release, Ninja)
# and builds in parallel: everything, or only the targets named in FRONDEL_TARGETS
# (space-separated; ./run builds just the editor). With FRONDEL_KEEP_GOING=1 the build goes
# on past a failed target, so that everything else still gets built (the result is still a
# failure).
frondel_build() {
  local dir="$1"
  shift
  cmake -S "$FRONDEL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" || return 1
  local args=(-j"$(frondel_jobs)")
  # shellcheck disable=SC2206
  [ -n "${FRONDEL_TARGETS:-}" ] && args+=(--target ${FRONDEL_TARGETS})
  if [ "${FRONDEL_KEEP_GOING:-0}" = 1 ]; then
    cmake --build "$dir" "${args[@]}" -- -k 0
  else
    cmake --build "$dir" "${args[@]}"
  fi
}
