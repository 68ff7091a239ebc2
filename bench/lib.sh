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

# Builds the targets named in the project's build folder, `build`, in
# release mode: the folder and the build type that scripts/test.sh and
# scripts/run.sh use, so that a benchmark compiles only what they have not.
build_targets() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build --target "$@" >/dev/null
}

# Builds spanwell-drive and sets $drive to it.
build_drive() {
    build_targets spanwell-drive
    drive=$PWD/build/spanwell-drive
}
