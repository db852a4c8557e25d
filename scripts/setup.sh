# Sourced by scripts/run and scripts/test: installs the missing packages and configures a build.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs what scripts/packages lists and this machine lacks; stops with the one line to run when
# it cannot install by itself.
install_missing() {
    local missing=() pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done <"$top/scripts/packages"
    ((${#missing[@]} == 0)) && return 0
    local sudo=()
    if ((EUID != 0)); then
        if command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "Missing packages. Run as root: apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq </dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" </dev/null
}

# configure_and_build DIR [cmake options...]
# The build prints only what the compiler says, so an up-to-date build prints nothing.
configure_and_build() {
    local dir=$1
    shift
    cmake -S "$top" -B "$top/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=OFF \
        -DCMAKE_TARGET_MESSAGES=OFF "$@" >/dev/null
    cmake --build "$top/$dir" --parallel "$(nproc)"
}
