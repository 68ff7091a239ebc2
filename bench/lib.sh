# Shared steps of the benchmark scripts; source it from the repository's top folder.

# Installs with apt-get the packages of the tools that are missing; each
# argument is TOOL:PACKAGE.
install_missing() {
    local need=() tool
    for tool in "$@"; do
        command -v "${tool%%:*}" >/dev/null || need+=("${tool##*:}")
    done
    if ((${#need[@]})); then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
    fi
}

# Builds spanwell-drive in release mode and sets $drive to it.
build_drive() {
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-release --target spanwell-drive >/dev/null
    drive=$PWD/build-release/spanwell-drive
}
