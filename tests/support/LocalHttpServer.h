#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace spanwell::testing {

// A small HTTP/1.1 server on 127.0.0.1 at a port the system picks, for tests
// of clients. Each connection carries one request, read through its
// Content-Length, kept, and answered with the current status (or, while
// silent, not answered at all until the server ends).
class LocalHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
        int answered = 0;  // the status sent back; 0 while silent
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" + path.
    std::string url(const std::string& path = "/ingest") const;

    void setStatus(int status);
    void setSilent(bool silent);

    std::vector<Request> requests() const;
    // Waits until `done` holds for the requests received, at most `limit`;
    // whether it held.
    bool waitFor(const std::function<bool(const std::vector<Request>&)>& done,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    void serve();
    void handle(int connection);

    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    std::vector<Request> requests_;
    std::vector<int> unanswered_;
    int status_ = 200;
    bool silent_ = false;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (one just given up).
int closedLocalPort();

}  // namespace spanwell::testing
