# Sourced by the scripts that install what they need; runs nothing of its own.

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
    echo "installing: $*"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "$@" >/dev/null
}
