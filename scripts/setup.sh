# Sourced by scripts/run and scripts/test: installs the missing packages and configures a build.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs what scripts/packages lists and this machine lacks; stops with the one line to run when
# it cannot install by itself. apt-get names each package as it fetches and sets it up, so a first
# run that takes minutes shows where it is.
install_missing() {
    local wanted=() missing=() pkg
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        wanted+=("$pkg")
    done <"$top/scripts/packages"
    # One query for the whole list keeps an up-to-date start quick.
    local installed
    installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null |
        awk '$NF == "installed" { print $1 }' || true)
    for pkg in "${wanted[@]}"; do
        grep -qxF "$pkg" <<<"$installed" || missing+=("$pkg")
    done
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
    echo "Installing ${#missing[@]} Debian packages (a few minutes on a new machine): ${missing[*]}"
    "${sudo[@]}" apt-get update -q </dev/null
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" </dev/null
}

# configure DIR [cmake options...]
# The build prints a line with its progress for each file it compiles, and nothing when it is up
# to date.
configure() {
    local dir=$1
    shift
    cmake -S "$top" -B "$top/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_RULE_MESSAGES=ON \
        -DCMAKE_TARGET_MESSAGES=OFF "$@" >/dev/null
}

# build DIR [target...]: every target when none is named.
build() {
    local dir=$1
    shift
    local targets=()
    (($# > 0)) && targets=(--target "$@")
    cmake --build "$top/$dir" --parallel "$(nproc)" "${targets[@]}"
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
    configure "$@"
    build "$1"
}
