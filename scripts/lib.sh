# Sourced by the scripts that install what they need; runs nothing of its own.

# Says how far a long step has got, a line at each tenth of the way: "LABEL 40% (34 of 85
# UNIT)". tenths_reset before each step; tenths_said LABEL NUMBER TOTAL UNIT for each number.
tenths_reset() {
    tenths_last=-1
}
tenths_said() {
    local label=$1 number=$2 total=$3 unit=$4 tenth
    [ "$total" -gt 0 ] || return 0
    [ "$number" -le "$total" ] || number=$total
    tenth=$((number * 10 / total))
    [ "$tenth" -gt "$tenths_last" ] || return 0
    tenths_last=$tenth
    echo "$label $((tenth * 10))% ($number of $total $unit)"
}

# build_steps LABEL: reads a build's output (ninja's) and says how far it has got from its
# step lines ("[N/TOTAL] Building ..."); every other line (a warning, an error, the command
# that failed) is passed on as it is.
build_steps() {
    local label=$1 line total=0
    while IFS= read -r line; do
        if [[ $line =~ ^\[([0-9]+)/([0-9]+)\]\  ]]; then
            # A build that runs CMake again first counts its steps anew after it.
            if [ "${BASH_REMATCH[2]}" -ne "$total" ]; then
                total=${BASH_REMATCH[2]}
                tenths_reset
            fi
            [ "${BASH_REMATCH[1]}" -eq 0 ] ||
                tenths_said "$label:" "${BASH_REMATCH[1]}" "$total" steps
        elif [ "$line" = "ninja: no work to do." ]; then
            echo "$label: already built"
        else
            printf '%s\n' "$line"
        fi
    done
}

# build_with_progress LABEL ARGUMENT...: "cmake --build ARGUMENT...", saying how far it has
# got (build_steps); answers the build's exit status.
build_with_progress() {
    local label=$1
    shift
    cmake --build "$@" 2>&1 | build_steps "$label"
    return "${PIPESTATUS[0]}"
}

# install_steps: reads apt-get install's output and says how far the download, the unpacking
# and the set-up have got, from its count of packages; apt's errors and warnings are passed
# on.
install_steps() {
    local line total=0 fetched=0 unpacked=0 set_up=0
    tenths_reset
    while IFS= read -r line; do
        case $line in
        *" upgraded, "*" newly installed,"*)
            # "0 upgraded, 340 newly installed, 0 to remove and 0 not upgraded."
            local upgraded=${line%% upgraded*} new=${line#* upgraded, }
            new=${new%% newly installed*}
            total=$((upgraded + new))
            echo "installing: $total packages, with those they depend on"
            ;;
        Get:*)
            [ "$fetched" -gt 0 ] || tenths_reset
            fetched=$((fetched + 1))
            tenths_said "installing: downloaded" "$fetched" "$total" packages
            ;;
        "Unpacking "*)
            [ "$unpacked" -gt 0 ] || tenths_reset
            unpacked=$((unpacked + 1))
            tenths_said "installing: unpacked" "$unpacked" "$total" packages
            ;;
        "Setting up "*)
            [ "$set_up" -gt 0 ] || tenths_reset
            set_up=$((set_up + 1))
            tenths_said "installing: set up" "$set_up" "$total" packages
            ;;
        E:* | W:* | dpkg:*) printf '%s\n' "$line" ;;
        esac
    done
}

# install_missing "ALL" MISSING...: installs the Debian packages MISSING when run as root;
# otherwise prints them and the apt-get command that installs ALL (a space-separated list),
# and fails. Does nothing when none is missing.
install_missing() {
    local all=$1
    shift
    [ $# -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: $*" >&2
        echo "install them with: sudo apt-get update && sudo apt-get install -y $all" >&2
        return 1
    fi
    echo "installing the missing Debian packages: $*"
    export DEBIAN_FRONTEND=noninteractive
    echo "installing: updating the package lists"
    apt-get update -qq
    apt-get install -y -q -o Dpkg::Use-Pty=0 "$@" 2>&1 | install_steps
    return "${PIPESTATUS[0]}"
}
