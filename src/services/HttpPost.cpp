#include "services/HttpPost.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/LoadedModule.h"

namespace spanwell {

namespace {

// The system's HTTP library. It is loaded on first use rather than linked:
// with the two dozen libraries it needs in turn it would add more to every
// start of every program of ours than most of them take to do their work.
constexpr const char* kSystemHttpLibrary = "libcurl.so.4";

// The functions of the HTTP library this file calls, found in the loaded
// library; the library's header gives their types.
struct HttpLibrary {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The library loaded under `name` with every function found and its global
// state set up, or nothing when it cannot be loaded or lacks a function.
std::optional<HttpLibrary> load(const char* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::nullopt;
    HttpLibrary library;
    const bool complete = findFunction(handle, "curl_global_init", library.globalInit) &&
                          findFunction(handle, "curl_url", library.url) &&
                          findFunction(handle, "curl_url_cleanup", library.urlCleanup) &&
                          findFunction(handle, "curl_url_set", library.urlSet) &&
                          findFunction(handle, "curl_url_get", library.urlGet) &&
                          findFunction(handle, "curl_free", library.free) &&
                          findFunction(handle, "curl_easy_init", library.easyInit) &&
                          findFunction(handle, "curl_easy_cleanup", library.easyCleanup) &&
                          findFunction(handle, "curl_easy_setopt", library.easySetopt) &&
                          findFunction(handle, "curl_easy_perform", library.easyPerform) &&
                          findFunction(handle, "curl_easy_getinfo", library.easyGetinfo) &&
                          findFunction(handle, "curl_slist_append", library.slistAppend) &&
                          findFunction(handle, "curl_slist_free_all", library.slistFreeAll);
    if (!complete) {
        dlclose(handle);
        return std::nullopt;
    }
    library.globalInit(CURL_GLOBAL_DEFAULT);
    return library;
}

// The library loaded under `name`, loaded on the first call for that name
// (a failure is kept too, so it is not retried on every post), or null. It
// stays loaded until the process ends.
const HttpLibrary* loadedLibrary(const char* name) {
    static std::mutex mutex;
    // Never destroyed: a post may still run on another thread while the
    // process ends.
    static auto* loaded = new std::map<std::string, std::optional<HttpLibrary>>;
    std::lock_guard lock(mutex);
    auto [entry, isNew] = loaded->try_emplace(name);
    if (isNew) entry->second = load(name);
    return entry->second ? &*entry->second : nullptr;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

bool partsOf(const HttpLibrary& curl, const std::string& url, UrlParts& parts) {
    std::unique_ptr<CURLU, decltype(curl.urlCleanup)> handle(curl.url(), curl.urlCleanup);
    if (!handle || curl.urlSet(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    for (auto [part, text] : {std::pair{CURLUPART_SCHEME, &parts.scheme}, std::pair{CURLUPART_HOST, &parts.host}}) {
        char* value = nullptr;
        if (curl.urlGet(handle.get(), part, &value, 0) != CURLUE_OK) return false;
        *text = value;
        curl.free(value);
    }
    return true;
}

bool isLoopback(const UrlParts& parts) {
    return parts.host == "127.0.0.1" || parts.host == "[::1]";
}

size_t discardAnswer(char*, size_t size, size_t count, void*) { return size * count; }

int checkCancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancel && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

bool isAcceptable(const UrlParts& parts) {
    return parts.scheme == "https" || (parts.scheme == "http" && isLoopback(parts));
}

}  // namespace

bool isAcceptableIngestionURL(const std::string& url) {
    return detail::isAcceptableIngestionURL(url, kSystemHttpLibrary);
}

long postJSON(const std::string& url, const std::string& body, HttpPostLimits limits,
              const std::atomic<bool>* cancel) {
    return detail::postJSON(kSystemHttpLibrary, url, body, limits, cancel);
}

namespace detail {

bool isAcceptableIngestionURL(const std::string& url, const char* library) {
    const HttpLibrary* curl = loadedLibrary(library);
    UrlParts parts;
    return curl && partsOf(*curl, url, parts) && isAcceptable(parts);
}

long postJSON(const char* library, const std::string& url, const std::string& body, HttpPostLimits limits,
              const std::atomic<bool>* cancel) {
    const HttpLibrary* loaded = loadedLibrary(library);
    if (!loaded) return 0;
    const HttpLibrary& curl = *loaded;
    UrlParts parts;
    if (!partsOf(curl, url, parts) || !isAcceptable(parts)) return 0;

    std::unique_ptr<CURL, decltype(curl.easyCleanup)> easy(curl.easyInit(), curl.easyCleanup);
    if (!easy) return 0;
    curl_slist* headers = curl.slistAppend(nullptr, "Content-Type: application/json");
    // No "100 Continue" round trip before a large body.
    headers = curl.slistAppend(headers, "Expect:");
    std::unique_ptr<curl_slist, decltype(curl.slistFreeAll)> headerList(headers, curl.slistFreeAll);

    CURL* h = easy.get();
    auto set = curl.easySetopt;
    set(h, CURLOPT_URL, url.c_str());
    set(h, CURLOPT_PROTOCOLS_STR, "https,http");
    set(h, CURLOPT_FOLLOWLOCATION, 0L);
    // Signals would reach whatever thread the application runs.
    set(h, CURLOPT_NOSIGNAL, 1L);
    set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    set(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
    // A proxy of the environment is used, except for this machine itself.
    if (isLoopback(parts)) set(h, CURLOPT_NOPROXY, "*");
    set(h, CURLOPT_HTTPHEADER, headerList.get());
    set(h, CURLOPT_POSTFIELDS, body.data());
    set(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(h, CURLOPT_WRITEFUNCTION, &discardAnswer);
    set(h, CURLOPT_NOPROGRESS, 0L);
    set(h, CURLOPT_XFERINFOFUNCTION, &checkCancel);
    set(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));

    if (curl.easyPerform(h) != CURLE_OK) return 0;
    long status = 0;
    curl.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

}  // namespace detail

}  // namespace spanwell
