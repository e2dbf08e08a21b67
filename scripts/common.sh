# Shared by the scripts beside it: goes to the top of the checkout and offers the steps that they all take.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Installs whichever of scripts/packages.txt are missing.
install_packages() {
    local package missing=() as_root=()
    local installed
    installed=$(dpkg-query --show --showformat='${db:Status-Status} ${Package}\n')
    for package in $(grep -v '^#' scripts/packages.txt); do
        grep -qxF "installed $package" <<<"$installed" || missing+=("$package")
    done
    ((${#missing[@]})) || return 0

    echo "Installing ${missing[*]}"
    if ((EUID != 0)); then
        # A Debian installed with a root password has no sudo: say so rather than fail on a missing command.
        if ! command -v sudo >/dev/null; then
            echo "Installing needs root: run this once as root, or install sudo." >&2
            return 1
        fi
        as_root=(sudo)
    fi
    "${as_root[@]}" apt-get update --quiet
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install --quiet --yes --no-install-recommends "${missing[@]}"
}

# build PRESET [TARGET…]
build() {
    local preset=$1
    shift
    [[ -f build/$preset/build.ninja ]] || cmake --preset "$preset" --log-level=WARNING
    cmake --build "build/$preset" -- "$@"
}

# subordinate_ids FILE: the first range that FILE grants this user, mapped from 1 up, as unshare takes it.
subordinate_ids() {
    awk -F: -v name="$(id -un)" -v id="$EUID" '$1 == name || $1 == id { print $2 ",1," $3; exit }' "$1" 2>/dev/null || true
}

# run_tests PRESET [CTEST OPTION…]
run_tests() {
    local preset=$1
    shift
    # The tests make network namespaces. That takes root, which an ordinary user is inside a user namespace.
    local as_root=()
    if ((EUID != 0)); then
        as_root=(unshare --user --map-root-user --net --mount)
        # Daemons of the system tests hand their folders to users of their own, who need ids in the namespace too.
        local users groups
        users=$(subordinate_ids /etc/subuid)
        groups=$(subordinate_ids /etc/subgid)
        if [[ -n $users && -n $groups ]]; then
            as_root+=("--map-users=$users" "--map-groups=$groups")
        else
            echo "$(id -un) has no subordinate ids in /etc/subuid and /etc/subgid: the system tests need them, or root." >&2
        fi
        as_root+=(sh -c 'ip link set lo up && exec "$@"' sh)
    fi
    PATH=$PATH:/usr/sbin:/sbin "${as_root[@]}" ctest --test-dir "build/$preset" --parallel "$(nproc)" --output-on-failure --no-tests=error "$@"
}
