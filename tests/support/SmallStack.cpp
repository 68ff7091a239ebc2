#include "support/SmallStack.h"

#include <pthread.h>

#include <stdexcept>

namespace spanwell::testing {

namespace {

void* runBody(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

}  // namespace

void runOnSmallStack(const std::function<void()>& body, size_t bytes) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    int failed = pthread_create(&thread, &attributes, runBody, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    if (failed) throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
}

}  // namespace spanwell::testing
