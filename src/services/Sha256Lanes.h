#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

struct evp_md_ctx_st;

namespace spanwell {

using Sha256 = std::array<unsigned char, 32>;

// What compresses the 64-byte blocks of a message.
enum class Sha256Engine {
    // The processor's SHA instructions, by this file's own code. One message
    // alone waits on each round's result; messages fed together
    // (Sha256Stream::updateTogether) fill those waits with each other's rounds.
    shaInstructions,
    // The crypto library's, for processors without them.
    library,
};

// Whether this processor has the SHA instructions (with SSE4.1, which the
// code around them needs).
bool haveSha256Instructions();
// shaInstructions where the processor has them, else library.
Sha256Engine defaultSha256Engine();

// The SHA-256 of one message fed in pieces of any length.
class Sha256Stream {
public:
    explicit Sha256Stream(Sha256Engine engine = defaultSha256Engine());
    ~Sha256Stream();
    // A copy goes on from where this stream stands.
    Sha256Stream(const Sha256Stream& other);
    Sha256Stream& operator=(const Sha256Stream& other);
    Sha256Stream(Sha256Stream&& other) noexcept;
    Sha256Stream& operator=(Sha256Stream&& other) noexcept;

    void update(const unsigned char* bytes, size_t count);

    // Bytes for one of several streams fed together.
    struct Feed {
        Sha256Stream* stream;
        const unsigned char* bytes;
    };
    // How many streams are compressed together at most.
    static constexpr size_t maxTogether = 4;
    // feed.stream->update(feed.bytes, count) for each of `feeds` (at most
    // maxTogether, each a stream of its own), with the whole blocks of all
    // compressed together on this thread when they use the SHA instructions.
    // Here, two streams get 1.45 times, three 1.7 and four 1.8 times the
    // bytes per second of processor time that one stream gets.
    static void updateTogether(const Feed* feeds, size_t streams, size_t count);
    // The digest of every byte fed. The stream takes no more bytes afterwards.
    Sha256 final();

private:
    // Moves bytes into pending_ until it holds a whole block, which is then
    // compressed, or `count` runs out; returns how many it took.
    size_t fillPending(const unsigned char* bytes, size_t count);

    struct LibraryFree {
        void operator()(evp_md_ctx_st* context) const;
    };

    Sha256Engine engine_;
    std::array<uint32_t, 8> state_{};
    uint64_t length_ = 0;                      // bytes fed
    std::array<unsigned char, 64> pending_{};  // the first length_ % 64 bytes of an unfinished block
    std::unique_ptr<evp_md_ctx_st, LibraryFree> library_;  // the library's context, with that engine only
};

}  // namespace spanwell
