/*
 * The constructor binds a loopback listener, makes a stop pipe, and starts a thread whose serve
 * loop handles one connection at a time. handle parses each request, stores it under mutex_, and
 * wakes waitFor. The destructor writes to the stop pipe, joins the thread, and only then closes
 * the descriptors it used, including connections held while silent.
 */
#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace spanwell::testing {

namespace {

// Binds a socket to 127.0.0.1 at a port the system picks.
int boundLoopbackSocket(int& port) {
    // Port 0 in the zeroed address lets the system choose a port; getsockname reads back which
    // one.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot bind a socket on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Reads more of the connection; false at its end, on an error or after five
// seconds of silence.
bool readMore(int connection, std::string& data) {
    pollfd ready{connection, POLLIN, 0};
    // Waits at most 5000 ms for data.
    if (::poll(&ready, 1, 5000) <= 0) return false;
    char buffer[16384];
    ssize_t got = ::read(connection, buffer, sizeof buffer);
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
    return true;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

LocalHttpServer::LocalHttpServer() {
    listener_ = boundLoopbackSocket(port_);
    if (::listen(listener_, 64) != 0 || ::pipe2(stopPipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    thread_ = std::thread([this] { serve(); });
}

// The byte wakes the poll in serve; joining before closing keeps the thread from using closed
// descriptors.
LocalHttpServer::~LocalHttpServer() {
    (void)!::write(stopPipe_[1], "x", 1);
    thread_.join();
    // Connections kept while silent end here, with no answer ever sent.
    for (int fd : unanswered_) ::close(fd);
    for (int fd : {listener_, stopPipe_[0], stopPipe_[1]}) ::close(fd);
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::setStatus(int status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void LocalHttpServer::setSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LocalHttpServer::waitFor(const std::function<bool(const std::vector<Request>&)>& done,
                              std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the lock at first and again after each notify.
    return received_.wait_for(lock, limit, [&] { return done(requests_); });
}

void LocalHttpServer::serve() {
    for (;;) {
        pollfd ready[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        // A failed poll, as on EINTR, is simply retried.
        if (::poll(ready, 2, -1) < 0) continue;
        // The stop is checked before accept, so no pending connection is taken after it.
        if (ready[1].revents) return;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) handle(connection);
    }
}

void LocalHttpServer::handle(int connection) {
    std::string data;
    size_t headerEnd;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readMore(connection, data)) return (void)::close(connection);

    Request request;
    size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    size_t space = requestLine.find(' ');
    request.method = requestLine.substr(0, space);
    // The target lies between the first and last spaces: "GET /ingest HTTP/1.1" gives "/ingest".
    request.target = requestLine.substr(space + 1, requestLine.rfind(' ') - space - 1);
    // Lines without a colon are skipped; a repeated header name keeps its last value.
    for (size_t at = lineEnd + 2; at < headerEnd;) {
        size_t end = data.find("\r\n", at);
        std::string line = data.substr(at, end - at);
        size_t colon = line.find(':');
        size_t value = line.find_first_not_of(' ', colon + 1);
        if (colon != std::string::npos)
            request.headers[lowerCase(line.substr(0, colon))] = value == std::string::npos ? "" : line.substr(value);
        at = end + 2;
    }
    // With no such header, operator[] inserts an empty value, strtoul yields 0, and no body is
    // awaited.
    size_t length = std::strtoul(request.headers["content-length"].c_str(), nullptr, 10);
    // With headerEnd 100 and 110 bytes read, 6 body bytes are in hand; a length of 10 means
    // reading on.
    while (data.size() - headerEnd - 4 < length)
        if (!readMore(connection, data)) return (void)::close(connection);
    request.body = data.substr(headerEnd + 4, length);

    std::unique_lock lock(mutex_);
    request.answered = silent_ ? 0 : status_;
    requests_.push_back(std::move(request));
    received_.notify_all();
    // While silent, the connection stays open and the lock is released as the function returns.
    if (silent_) return unanswered_.push_back(connection);
    std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                         " Test\r\nContent-Length: 2\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{}";
    // Unlocking before the write keeps a slow client from blocking setStatus or requests.
    lock.unlock();
    (void)!::write(connection, answer.data(), answer.size());
    ::close(connection);
}

int closedLocalPort() {
    int port = 0;
    ::close(boundLoopbackSocket(port));
    return port;
}

}  // namespace spanwell::testing
