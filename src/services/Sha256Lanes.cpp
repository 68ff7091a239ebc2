#include "services/Sha256Lanes.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define SPANWELL_SHA_X86 1
#endif

#include "platform/LoadedModule.h"

namespace spanwell {

namespace {

constexpr std::array<uint32_t, 8> initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

alignas(16) constexpr uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

#ifdef SPANWELL_SHA_X86

#define SHA_CODE __attribute__((target("sha,sse4.1"), always_inline)) inline

// The instructions keep the eight working words in two registers, lanes
// from high to low: A B E F and C D G H.
SHA_CODE void loadState(const uint32_t* state, __m128i& abef, __m128i& cdgh) {
    const __m128i badc = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    const __m128i hgfe = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    abef = _mm_alignr_epi8(badc, hgfe, 8);
    cdgh = _mm_blend_epi16(hgfe, badc, 0xF0);
}

SHA_CODE void storeState(__m128i abef, __m128i cdgh, uint32_t* state) {
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Rounds 4 * Step to 4 * Step + 3 of every lane's block. `w` holds the last
// four groups of four schedule words, W[t-16..t-13] in w[Step % 4] and so on;
// from Step 4 on, that oldest group is replaced by the next one first:
// W[t] = σ1(W[t-2]) + W[t-7] + σ0(W[t-15]) + W[t-16].
template <size_t Lanes, int Step>
SHA_CODE void fourRounds(__m128i (&abef)[Lanes], __m128i (&cdgh)[Lanes], __m128i (&w)[Lanes][4]) {
    const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(roundConstants + 4 * Step));
#pragma GCC unroll 4
    for (size_t lane = 0; lane < Lanes; ++lane) {
        __m128i* group = w[lane];
        if constexpr (Step >= 4) {
            const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(group[Step % 4], group[(Step + 1) % 4]),
                                              _mm_alignr_epi8(group[(Step + 3) % 4], group[(Step + 2) % 4], 4));
            group[Step % 4] = _mm_sha256msg2_epu32(sum, group[(Step + 3) % 4]);
        }
        const __m128i wk = _mm_add_epi32(group[Step % 4], k);
        // Two rounds each; the first returns the new A B E F, which makes the
        // old one C D G H.
        cdgh[lane] = _mm_sha256rnds2_epu32(cdgh[lane], abef[lane], wk);
        abef[lane] = _mm_sha256rnds2_epu32(abef[lane], cdgh[lane], _mm_shuffle_epi32(wk, 0x0E));
    }
}

template <size_t Lanes, int... Steps>
SHA_CODE void sixtyFourRounds(__m128i (&abef)[Lanes], __m128i (&cdgh)[Lanes], __m128i (&w)[Lanes][4],
                              std::integer_sequence<int, Steps...>) {
    (fourRounds<Lanes, Steps>(abef, cdgh, w), ...);
}

// Compresses `blocks` consecutive blocks of each lane's message into its state,
// the lanes' rounds issued alternately.
template <size_t Lanes>
SHA_CODE void compressLanes(uint32_t* const (&states)[Lanes], const unsigned char* const (&messages)[Lanes],
                            size_t blocks) {
    // Each 32-bit word of the message is big-endian.
    const __m128i wordBytes = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i abef[Lanes], cdgh[Lanes];
    for (size_t lane = 0; lane < Lanes; ++lane) loadState(states[lane], abef[lane], cdgh[lane]);
    for (size_t block = 0; block < blocks; ++block) {
        __m128i w[Lanes][4], abefBefore[Lanes], cdghBefore[Lanes];
        for (size_t lane = 0; lane < Lanes; ++lane) {
            const unsigned char* at = messages[lane] + 64 * block;
            for (int i = 0; i < 4; ++i)
                w[lane][i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * i)),
                                              wordBytes);
            abefBefore[lane] = abef[lane];
            cdghBefore[lane] = cdgh[lane];
        }
        sixtyFourRounds<Lanes>(abef, cdgh, w, std::make_integer_sequence<int, 16>{});
        for (size_t lane = 0; lane < Lanes; ++lane) {
            abef[lane] = _mm_add_epi32(abef[lane], abefBefore[lane]);
            cdgh[lane] = _mm_add_epi32(cdgh[lane], cdghBefore[lane]);
        }
    }
    for (size_t lane = 0; lane < Lanes; ++lane) storeState(abef[lane], cdgh[lane], states[lane]);
}

__attribute__((target("sha,sse4.1"))) void compressOne(uint32_t* state, const unsigned char* message, size_t blocks) {
    uint32_t* const states[1] = {state};
    const unsigned char* const messages[1] = {message};
    compressLanes<1>(states, messages, blocks);
}

template <size_t Lanes>
__attribute__((target("sha,sse4.1"))) void compressSome(uint32_t* const* states, const unsigned char* const* messages,
                                                        size_t blocks) {
    uint32_t* lanesStates[Lanes];
    const unsigned char* lanesMessages[Lanes];
    std::copy_n(states, Lanes, lanesStates);
    std::copy_n(messages, Lanes, lanesMessages);
    compressLanes<Lanes>(lanesStates, lanesMessages, blocks);
}

// Compresses `blocks` blocks of each of `lanes` messages (1 to 4) together.
void compressTogether(uint32_t* const* states, const unsigned char* const* messages, size_t lanes, size_t blocks) {
    switch (lanes) {
        case 1: compressSome<1>(states, messages, blocks); break;
        case 2: compressSome<2>(states, messages, blocks); break;
        case 3: compressSome<3>(states, messages, blocks); break;
        case 4: compressSome<4>(states, messages, blocks); break;
        default: std::abort();
    }
}

#else

void compressOne(uint32_t*, const unsigned char*, size_t) { std::abort(); }
void compressTogether(uint32_t* const*, const unsigned char* const*, size_t, size_t) { std::abort(); }

#endif

// The library's file is named after its major version, which OpenSSL 3 headers define.
#ifndef OPENSSL_VERSION_MAJOR
#error "the crypto library's headers name no major version (OpenSSL 3 or later is needed)"
#endif
#define SPANWELL_TEXT(x) #x
#define SPANWELL_NUMBER_TEXT(x) SPANWELL_TEXT(x)

// The crypto library, loaded when a stream first needs it rather than
// linked: only processors without the SHA instructions use it, and linking
// it would add to the start of every program of ours on every processor.
// Its header gives the functions' types.
struct CryptoLibrary {
    decltype(&EVP_MD_CTX_new) contextNew = nullptr;
    decltype(&EVP_MD_CTX_free) contextFree = nullptr;
    decltype(&EVP_MD_CTX_copy_ex) contextCopy = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;
};

// Loaded on the first call, by the name of the version the program was built
// with. Without it a stream of that engine cannot be made at all: the
// installation is broken, and the program ends saying so rather than giving
// files no digest.
const CryptoLibrary& crypto() {
    static const CryptoLibrary library = [] {
        static constexpr const char* name = "libcrypto.so." SPANWELL_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);
        CryptoLibrary loaded;
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        const bool complete = handle && findFunction(handle, "EVP_MD_CTX_new", loaded.contextNew) &&
                              findFunction(handle, "EVP_MD_CTX_free", loaded.contextFree) &&
                              findFunction(handle, "EVP_MD_CTX_copy_ex", loaded.contextCopy) &&
                              findFunction(handle, "EVP_sha256", loaded.sha256) &&
                              findFunction(handle, "EVP_DigestInit_ex", loaded.digestInit) &&
                              findFunction(handle, "EVP_DigestUpdate", loaded.digestUpdate) &&
                              findFunction(handle, "EVP_DigestFinal_ex", loaded.digestFinal);
        if (!complete) {
            const char* why = dlerror();
            std::fprintf(stderr, "spanwell: SHA-256 on this processor needs %s, which cannot be loaded: %s\n", name,
                         why ? why : "a function is missing");
            std::abort();
        }
        return loaded;
    }();
    return library;
}

EVP_MD_CTX* newLibraryContext() {
    const CryptoLibrary& library = crypto();
    EVP_MD_CTX* context = library.contextNew();
    if (!context || library.digestInit(context, library.sha256(), nullptr) != 1) {
        library.contextFree(context);
        throw std::bad_alloc();
    }
    return context;
}

}  // namespace

bool haveSha256Instructions() {
#ifdef SPANWELL_SHA_X86
    // Asked of the processor itself: not every compiler's built-in check knows the SHA feature.
    static const bool have = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_SSE4_1)) return false;
        return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) && (ebx & bit_SHA);
    }();
    return have;
#else
    return false;
#endif
}

Sha256Engine defaultSha256Engine() {
    return haveSha256Instructions() ? Sha256Engine::shaInstructions : Sha256Engine::library;
}

// Only a stream of the library engine holds a context, so the library is loaded by then.
void Sha256Stream::LibraryFree::operator()(evp_md_ctx_st* context) const { crypto().contextFree(context); }

Sha256Stream::Sha256Stream(Sha256Engine engine) : engine_(engine), state_(initialState) {
    if (engine_ == Sha256Engine::library) library_.reset(newLibraryContext());
}

Sha256Stream::~Sha256Stream() = default;
Sha256Stream::Sha256Stream(Sha256Stream&& other) noexcept = default;
Sha256Stream& Sha256Stream::operator=(Sha256Stream&& other) noexcept = default;

Sha256Stream::Sha256Stream(const Sha256Stream& other)
    : engine_(other.engine_), state_(other.state_), length_(other.length_), pending_(other.pending_) {
    if (other.library_) {
        library_.reset(crypto().contextNew());
        if (!library_ || crypto().contextCopy(library_.get(), other.library_.get()) != 1) throw std::bad_alloc();
    }
}

Sha256Stream& Sha256Stream::operator=(const Sha256Stream& other) {
    if (this != &other) *this = Sha256Stream(other);
    return *this;
}

size_t Sha256Stream::fillPending(const unsigned char* bytes, size_t count) {
    const size_t held = length_ % 64;
    if (held == 0) return 0;
    const size_t taken = std::min(count, 64 - held);
    std::memcpy(pending_.data() + held, bytes, taken);
    length_ += taken;
    if (held + taken == 64) compressOne(state_.data(), pending_.data(), 1);
    return taken;
}

void Sha256Stream::update(const unsigned char* bytes, size_t count) {
    if (library_) {
        crypto().digestUpdate(library_.get(), bytes, count);
        return;
    }
    const size_t taken = fillPending(bytes, count);
    bytes += taken;
    count -= taken;
    if (count == 0) return;
    const size_t blocks = count / 64;
    if (blocks > 0) compressOne(state_.data(), bytes, blocks);
    std::memcpy(pending_.data(), bytes + 64 * blocks, count % 64);
    length_ += count;
}

void Sha256Stream::updateTogether(const Feed* feeds, size_t streams, size_t count) {
    static_assert(maxTogether == 4);  // as compressTogether takes them
    size_t taken[maxTogether] = {};
    if (streams > 1 && std::none_of(feeds, feeds + streams, [](const Feed& feed) { return feed.stream->library_ != nullptr; })) {
        // Each first completes a block begun earlier; then the whole blocks
        // that all have go together.
        size_t together = count / 64;
        bool aligned = true;
        uint32_t* states[maxTogether];
        const unsigned char* messages[maxTogether];
        for (size_t i = 0; i < streams; ++i) {
            Sha256Stream& stream = *feeds[i].stream;
            taken[i] = stream.fillPending(feeds[i].bytes, count);
            together = std::min(together, (count - taken[i]) / 64);
            aligned = aligned && stream.length_ % 64 == 0;
            states[i] = stream.state_.data();
            messages[i] = feeds[i].bytes + taken[i];
        }
        if (together > 0 && aligned) {
            compressTogether(states, messages, streams, together);
            for (size_t i = 0; i < streams; ++i) {
                feeds[i].stream->length_ += 64 * together;
                taken[i] += 64 * together;
            }
        }
    }
    for (size_t i = 0; i < streams; ++i) feeds[i].stream->update(feeds[i].bytes + taken[i], count - taken[i]);
}

Sha256 Sha256Stream::final() {
    Sha256 digest{};
    if (library_) {
        unsigned int length = 0;
        crypto().digestFinal(library_.get(), digest.data(), &length);
        return digest;
    }
    // The message, a one bit, zeros up to 8 bytes short of a block's end,
    // then the message's length in bits, big-endian.
    const size_t held = length_ % 64;
    unsigned char tail[128] = {};
    std::memcpy(tail, pending_.data(), held);
    tail[held] = 0x80;
    const size_t tailBytes = held < 56 ? 64 : 128;
    const uint64_t bits = length_ * 8;
    for (size_t i = 0; i < 8; ++i) tail[tailBytes - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compressOne(state_.data(), tail, tailBytes / 64);
    for (size_t i = 0; i < 8; ++i)
        for (size_t j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<unsigned char>(state_[i] >> (24 - 8 * j));
    return digest;
}

}  // namespace spanwell
