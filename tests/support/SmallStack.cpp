#include "support/SmallStack.h"

#include <pthread.h>

#include <exception>
#include <stdexcept>

namespace spanwell::testing {

namespace {

struct SmallStackRun {
    const std::function<void()>& body;
    std::exception_ptr error;
};

// An exception must not leave the thread (that ends the process): it is
// carried to the thread that waits for the body.
void* runBody(void* argument) {
    auto* run = static_cast<SmallStackRun*>(argument);
    try {
        run->body();
    } catch (...) {
        run->error = std::current_exception();
    }
    return nullptr;
}

}  // namespace

void runOnSmallStack(const std::function<void()>& body, size_t bytes) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    SmallStackRun run{body, nullptr};
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, runBody, &run);
    pthread_attr_destroy(&attributes);
    if (failed) throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
    if (run.error) std::rethrow_exception(run.error);
}

}  // namespace spanwell::testing
