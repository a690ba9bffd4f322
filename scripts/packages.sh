# Sourced by the set-up scripts. installmissing PACKAGE... installs the Debian packages that are
# not installed yet, with apt-get when run as root; otherwise it names them and fails.
installmissing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    if [ "$(id -u)" = 0 ]; then
        echo "installing: ${missing[*]}"
        # Another set-up may hold the package lock (parallel builds on one machine): wait for it.
        apt-get -o DPkg::Lock::Timeout=900 update -qq
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
            "${missing[@]}" >/dev/null
    else
        echo "missing packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
        exit 1
    fi
}
