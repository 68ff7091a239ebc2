// Whether the folders a scan walks can be read, asked off the main thread.
#include <utility>

#include "kit/Attempt.h"
#include "store/OstrelStore.h"

namespace spanwell {

TaskHandle OstrelStore::checkRootsReadable(std::vector<std::string> roots) {
    rootsReadable.set(std::nullopt);  // an earlier answer does not stand for these roots
    return startTask(main_, workers_, rootsReadableTask(weak_from_this(), std::move(roots)));
}

Task OstrelStore::rootsReadableTask(std::weak_ptr<OstrelStore> store, std::vector<std::string> roots) {
    const std::optional<TaskContext> context = contextOf(store);
    if (!context || !context->ports->rootsReadable) co_return;
    const auto read = [ports = context->ports, roots = std::move(roots)] { return ports->rootsReadable(roots); };
    const Attempt<bool> readable = co_await attempt(onWorker(Priority::utility, read));
    auto owner = store.lock();
    if (!owner || !readable.value) co_return;
    owner->rootsReadable.set(*readable.value);
}

}  // namespace spanwell
