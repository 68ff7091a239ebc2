/*
 * Starts tasks and runs their sleeps. startTask takes the coroutine frame out of Task, gives the
 * promise its executors and posts the first resumption. A sleep shares one Resumption between its
 * timer job and a stop callback; whichever runs first resumes the task, and the other does
 * nothing.
 */
#include "kit/Task.h"

namespace spanwell {

namespace detail {

Job resumeJob(std::shared_ptr<Resumption> resumption) {
    return [resumption = std::move(resumption)] { resumption->resume(); };
}

}  // namespace detail

TaskHandle startTask(MainExecutor& main, WorkerExecutor& workers, Task task) {
    // Emptying the task's handle keeps ~Task from destroying the frame that is now started.
    Task::Handle handle = std::exchange(task.handle_, {});
    auto& promise = handle.promise();
    promise.main = &main;
    promise.workers = &workers;
    TaskHandle started(promise.state);
    main.post(detail::resumeJob(std::make_shared<detail::Resumption>(handle)));
    return started;
}

bool SleepAwaiter::await_suspend(Task::Handle handle) {
    auto& promise = handle.promise();
    token_ = promise.state->stop.get_token();
    // Not suspending means await_resume runs at once and throws.
    if (token_.stop_requested()) return false;
    auto resumption = std::make_shared<detail::Resumption>(handle);
    MainExecutor* main = promise.main;
    main->postAfter(duration_, detail::resumeJob(resumption));
    // Weak: the pending timer job alone keeps the sleeping task alive.
    std::weak_ptr<detail::Resumption> weak = resumption;
    onStop_.emplace(token_, std::function<void()>([main, weak] {
                        if (auto r = weak.lock()) main->post(detail::resumeJob(std::move(r)));
                    }));
    return true;
}

void SleepAwaiter::await_resume() {
    onStop_.reset();
    if (token_.stop_requested()) throw CancellationError();
}

}  // namespace spanwell
