# Shared by the scripts beside it. TARVELUNE_PRESET chooses default, asan or tsan.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=${TARVELUNE_PRESET:-default}
build_dir=$root/build
[ "$preset" = default ] || build_dir=$root/build-$preset

# Installs those of the named Debian packages that are missing.
install_missing() {
  local package missing=() as_root=()
  for package in "$@"; do
    [ "$(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
      missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" = 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_packages() {
  local packages
  mapfile -t packages < <(grep -v '^#' "$root/scripts/packages.txt")
  install_missing "${packages[@]}"
}

# The Node packages that tests compare with. A Node that is already there stays: Debian's npm
# conflicts with those from elsewhere, so neither is in the package list.
install_node_packages() {
  command -v node >/dev/null || install_missing nodejs
  command -v npm >/dev/null || install_missing npm
  [ "$root/tests/node_modules/.package-lock.json" -nt "$root/tests/package-lock.json" ] ||
    (cd "$root/tests" && npm ci --ignore-scripts --no-audit --no-fund)
}

# Builds the named targets, or everything.
build() {
  install_packages
  [ -f "$build_dir/build.ninja" ] || cmake -S "$root" --preset "$preset"
  ninja -C "$build_dir" "$@"
}

# Runs a command on the user's display, or on a virtual one when there is none.
with_display() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
  fi
}
