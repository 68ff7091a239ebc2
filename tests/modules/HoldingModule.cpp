// A library that holds its own loading open: its constructor runs while the
// dynamic loader holds its lock, and waits there until told to go on. With
// SPANWELL_TEST_HOLD="HELD GO" (two file descriptors) it writes a byte to
// HELD once it holds, then waits for a byte (or the end) on GO. Without it,
// it loads at once.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void holdTheLoad() {
    const char* fds = std::getenv("SPANWELL_TEST_HOLD");
    int held = -1, go = -1;
    if (!fds || std::sscanf(fds, "%d %d", &held, &go) != 2) return;
    const char byte = 'h';
    if (::write(held, &byte, 1) != 1) return;
    char answer;
    while (::read(go, &answer, 1) < 0 && errno == EINTR) {
    }
}

}  // namespace
