# Shared by the scripts beside it: goes to the top of the checkout and offers the steps that they all take.
set -euo pipefail
invoked_from=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# install_packages LIST…: installs whichever packages of those lists are missing. It never removes a package to make
# room for them: where apt-get would, it says which packages conflict and installs nothing.
install_packages() {
    local package missing=() as_root=()
    local installed
    installed=$(dpkg-query --show --showformat='${db:Status-Status} ${Package}\n')
    for package in $(grep --no-filename -v '^#' "$@"); do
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
    refuse_removals "${missing[@]}" || return 1
    # --no-remove also holds should the packages change between the plan and the install.
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install --quiet --yes --no-install-recommends --no-remove "${missing[@]}"
}

# install_test_packages: adds the tests' and benchmarks' packages, with the sound servers that sound_server_lists picks.
install_test_packages() {
    local lists
    mapfile -t lists < <(sound_server_lists)
    install_packages scripts/packages.txt scripts/test-packages.txt "${lists[@]}"
}

# sound_server_lists: the lists of the sound servers that the private desktops run. Where this computer has PipeWire's
# sound service or PulseAudio's daemon, that one (both where it has both); where it has neither, both, which install
# side by side. The other one's packages would conflict with the desktop's, or stand in its way.
sound_server_lists() {
    local pipewire=0 pulseaudio=0
    if is_installed pipewire-pulse || is_installed pipewire-audio; then
        pipewire=1
    fi
    is_installed pulseaudio && pulseaudio=1
    ((pipewire || !pulseaudio)) && echo scripts/pipewire-packages.txt
    ((pulseaudio || !pipewire)) && echo scripts/pulseaudio-packages.txt
    return 0
}

is_installed() {
    [[ $(dpkg-query --show --showformat='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

# refuse_removals PACKAGE…: fails, saying why, if installing those packages would remove any that are installed.
refuse_removals() {
    local plan removed installing package other
    if ! plan=$(LC_ALL=C apt-get install --simulate --quiet --no-install-recommends "$@"); then
        echo "$plan" >&2
        return 1
    fi
    removed=$(awk '$1 == "Remv" { print $2 }' <<<"$plan")
    [[ -n $removed ]] || return 0

    installing=$(awk '$1 == "Inst" { print $2 }' <<<"$plan")
    echo "Installing the missing packages would remove $(echo $removed), which this computer has," >&2
    echo "so nothing was installed:" >&2
    local -A explained=()
    for package in $removed; do
        # A conflict is declared by either side, as Conflicts or as Breaks.
        for other in $installing; do
            if conflicts "$other" "$package" || conflicts "$package" "$other"; then
                echo "  $other conflicts with $package." >&2
                explained[$package]=1
            fi
        done
    done
    local following=()
    for package in $removed; do
        [[ -v explained[$package] ]] || following+=("$package")
    done
    ((${#following[@]} == 0)) || echo "  Others would go as well, as they depend on those: ${following[*]}." >&2
    echo "Remove or replace the conflicting packages yourself if you mean to, then run this again." >&2
    return 1
}

# conflicts A B: whether the version of A that apt-get would install, or has installed, declares a conflict with B.
conflicts() {
    apt-cache show --no-all-versions "$1" 2>/dev/null |
        awk -v other="$2" '
            /^(Conflicts|Breaks):/ {
                sub(/^[^:]*:/, "")
                gsub(/\([^)]*\)|:any/, "")
                count = split($0, names, /[,|]/)
                for (i = 1; i <= count; i++) {
                    gsub(/ /, "", names[i])
                    if (names[i] == other) found = 1
                }
            }
            END { exit !found }'
}

# leave_out_absent_sound_servers CTEST OPTION…: those options, NUL-separated, with the tests of a sound server that this
# computer lacks left out, and a line that says so. ctest heeds only the last --label-exclude, so one of the caller's
# own is folded into that one, which always comes last: the line holds whatever labels the caller asks for.
leave_out_absent_sound_servers() {
    local absent=() excluded=() options=()
    is_installed pipewire-pulse || absent+=(pipewire)
    is_installed pulseaudio || absent+=(pulseaudio)
    while (($#)); do
        case $1 in
        -LE | --label-exclude)
            (($# >= 2)) && excluded+=("($2)")
            shift $(($# >= 2 ? 2 : 1))
            ;;
        --label-exclude=*)
            excluded+=("(${1#*=})")
            shift
            ;;
        *)
            options+=("$1")
            shift
            ;;
        esac
    done
    if ((${#absent[@]})); then
        echo "This computer has no ${absent[*]} sound server, so the tests labelled ${absent[*]} are left out." >&2
        excluded+=("^($(IFS='|' && echo "${absent[*]}"))\$")
    fi
    ((${#excluded[@]} == 0)) || options+=(--label-exclude "$(IFS='|' && echo "${excluded[*]}")")
    ((${#options[@]} == 0)) || printf '%s\0' "${options[@]}"
}

# answer_help PROGRAM ARGUMENT…: where the arguments ask for help, the Python program prints its usage at once, before
# anything is installed or built.
answer_help() {
    local program=$1 argument
    shift
    for argument; do
        [[ $argument == -h || $argument == --help ]] || continue
        if [[ ! -x /usr/bin/python3 ]]; then
            echo "Listing the options needs python3, which a first run without --help installs with the rest." >&2
            exit 1
        fi
        exec /usr/bin/python3 "$program" --help
    done
}

# install_prefix [--prefix FOLDER]: the folder to install into, /usr/local unless the arguments name another, taken
# from the folder that the command was given in, as cmake --install takes it.
install_prefix() {
    if (($# == 0)); then
        echo /usr/local
    elif [[ $1 == --prefix && $# == 2 ]]; then
        (cd "$invoked_from" && realpath --canonicalize-missing -- "$2")
    else
        echo "Usage: scripts/$(basename "$0") [--prefix FOLDER]" >&2
        return 2
    fi
}

# stage_release PREFIX: installs the release build as it would go into PREFIX, but into a new folder, and prints that
# folder's copy of PREFIX. It runs as this user, so that nothing in the build folder comes to belong to root.
stage_release() {
    local stage
    stage=$(mktemp --directory)
    if ! DESTDIR=$stage cmake --install build/release --prefix "$1" >/dev/null; then
        echo "Some of build/release belongs to another user, maybe root: sudo chown -R $(id -un) build" >&2
        rm -rf "$stage"
        return 1
    fi
    echo "$stage$1"
}

# root_for FOLDER: sudo, where this user may not write into FOLDER, or into the nearest folder above it that exists.
root_for() {
    local folder=$1
    while [[ ! -e $folder ]]; do
        folder=$(dirname "$folder")
    done
    ((EUID == 0)) || [[ -w $folder ]] || echo sudo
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
    local isolated=(unshare --net --mount)
    if ((EUID != 0)); then
        isolated=(unshare --user --map-root-user --net --mount)
        # Daemons of the system tests hand their folders to users of their own, who need ids in the namespace too.
        local users groups
        users=$(subordinate_ids /etc/subuid)
        groups=$(subordinate_ids /etc/subgid)
        if [[ -n $users && -n $groups ]]; then
            isolated+=("--map-users=$users" "--map-groups=$groups")
        else
            echo "$(id -un) has no subordinate ids in /etc/subuid and /etc/subgid: the system tests need them, or root." >&2
        fi
    fi
    # Their X servers, in a network of their own, find every display number free there, and would take the sockets in
    # /tmp/.X11-unix of the computer's own displays and of other test runs, root's as much as a user's: they get a
    # folder of their own. Root makes the folder where it is missing; a user leaves /tmp as it is, since a folder that
    # a user made there would stand in the way of the computer's own X server.
    local private_displays='[ ! -d /tmp/.X11-unix ] || mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix'
    ((EUID != 0)) || private_displays="mkdir -p -m 1777 /tmp/.X11-unix && ${private_displays#*|| }"
    # A server of another run may so have the same number. Each server compiles every keymap that it loads into a file
    # named after its number, in one folder of the computer's, then reads it back and deletes it: two such servers load
    # each other's keymaps or find theirs gone, and setxkbmap or the server's start fails. They get that folder too.
    local private_keymaps='[ ! -d /var/lib/xkb ] || mount -t tmpfs -o mode=0755 tmpfs /var/lib/xkb'
    isolated+=(sh -c "ip link set lo up && { $private_displays; } && { $private_keymaps; } && exec \"\$@\"" sh)
    PATH=$PATH:/usr/sbin:/sbin "${isolated[@]}" ctest --test-dir "build/$preset" --parallel "$(nproc)" --output-on-failure --no-tests=error "$@"
}
