/*
 * Tests MainStream, which delivers the values given to its sender by posting them to the main
 * executor, where the reader gets them in sending order. Once the stream is stopped, directly or
 * through a triggered stop token, values already sent but not yet read are dropped, and later
 * sends deliver nothing.
 */
#include "kit/MainStream.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <vector>

namespace spanwell {
namespace {

TEST(MainStream, DeliversInOrderOnTheMainExecutorUntilStopped) {
    ManualExecutor main;
    std::vector<int> read;
    auto stream = MainStream<int>::open(main, {}, [&](int value) { read.push_back(value); });
    // The sender is a callable that forwards each value into the stream.
    auto send = stream->sender();
    send(1);
    send(2);
    main.post([&] { read.push_back(100); });  // posted after 1 and 2: runs after them
    EXPECT_TRUE(read.empty());
    main.runPending();
    EXPECT_EQ(read, (std::vector<int>{1, 2, 100}));

    send(3);
    stream->stop();  // 3 was sent but not read yet
    send(4);
    main.runPending();
    // Neither 3, queued before the stop, nor 4, sent after it, reaches the reader.
    EXPECT_EQ(read, (std::vector<int>{1, 2, 100}));
}

TEST(MainStream, ATriggeredStopTokenDropsWhatWasNotReadYet) {
    ManualExecutor main;
    std::stop_source source;
    std::vector<int> read;
    auto stream = MainStream<int>::open(main, source.get_token(), [&](int value) { read.push_back(value); });
    stream->send(1);
    source.request_stop();
    stream->send(2);
    main.runPending();
    EXPECT_TRUE(read.empty());
    // A triggered token both drops the queued value and closes the stream.
    EXPECT_FALSE(stream->isOpen());
}

}  // namespace
}  // namespace spanwell
