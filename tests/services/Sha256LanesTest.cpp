#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "services/Sha256Lanes.h"

using namespace spanwell;

namespace {

// Bytes that differ from message to message and from place to place.
std::vector<unsigned char> message(size_t length, unsigned seed) {
    std::vector<unsigned char> bytes(length);
    uint32_t state = 2463534242u + seed;
    for (unsigned char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<unsigned char>(state);
    }
    return bytes;
}

// The crypto library's digest of the whole message in one call.
Sha256 libraryDigest(const std::vector<unsigned char>& bytes) {
    Sha256 digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

std::string engineName(Sha256Engine engine) {
    return engine == Sha256Engine::shaInstructions ? "SHA instructions" : "library";
}

// Every engine this processor can run; the SHA instructions' code is the
// one the rest of the program uses where they exist.
std::vector<Sha256Engine> engines() {
    std::vector<Sha256Engine> all = {Sha256Engine::library};
    if (haveSha256Instructions()) all.push_back(Sha256Engine::shaInstructions);
    else std::printf("This processor has no SHA instructions: only the library's engine is checked.\n");
    return all;
}

// Lengths about the padding's edges (55 bytes leave room for the length in
// the last block, 56 do not) and the block's, and one past a mebibyte.
const size_t lengths[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, (1 << 20) + 3};

// Piece lengths that go across block boundaries in every way.
const size_t pieces[] = {1, 7, 63, 64, 65, 200, 3, 4096};

}  // namespace

TEST(Sha256Lanes, EveryLengthFedWholeOrInPiecesGivesTheLibrarysDigest) {
    for (Sha256Engine engine : engines()) {
        for (size_t length : lengths) {
            SCOPED_TRACE(engineName(engine) + ", " + std::to_string(length) + " bytes");
            const std::vector<unsigned char> bytes = message(length, static_cast<unsigned>(length));
            const Sha256 expected = libraryDigest(bytes);

            Sha256Stream whole(engine);
            whole.update(bytes.data(), bytes.size());
            EXPECT_EQ(whole.final(), expected);

            // In pieces, with a copy taken halfway that goes on by itself.
            Sha256Stream pieced(engine);
            std::optional<Sha256Stream> copy;
            size_t at = 0;
            for (size_t i = 0; at < length; ++i) {
                const size_t piece = std::min(pieces[i % std::size(pieces)], length - at);
                pieced.update(bytes.data() + at, piece);
                at += piece;
                if (!copy && at >= length / 2) {
                    copy.emplace(pieced);
                    copy->update(bytes.data() + at, length - at);
                }
            }
            EXPECT_EQ(pieced.final(), expected);
            if (copy) {
                EXPECT_EQ(copy->final(), expected);
            }
        }
    }
}

TEST(Sha256Lanes, MessagesFedTogetherEachGetTheirOwnDigest) {
    struct Case {
        std::vector<size_t> lengths;  // of each message, two to Sha256Stream::maxTogether of them
        std::vector<size_t> ahead;    // fed alone first, so that the streams stand at other places in a block
        size_t together;              // then fed to all at once, in pieces of this length
    };
    const Case cases[] = {
        {{1 << 20, 1 << 20}, {0, 0}, 256 * 1024},
        {{(1 << 20) + 3, (1 << 19) + 100}, {0, 0}, 4096},
        {{5000, 7000}, {10, 100}, 1000},
        {{5000, 7000}, {64, 0}, 63},
        {{130, 130}, {65, 1}, 64},
        {{1000, 1000}, {0, 0}, 1},
        {{120, 56}, {0, 0}, 56},
        {{64, 0}, {0, 0}, 1},
        {{(1 << 20) + 3, 1 << 20, (1 << 20) + 64}, {0, 0, 0}, 128 * 1024},
        {{9000, 9000, 9000}, {0, 3, 64}, 640},
        {{1 << 20, (1 << 20) - 1, 70'000, 1 << 20}, {0, 0, 0, 0}, 128 * 1024},
        {{4000, 4000, 4000, 4000}, {1, 2, 3, 0}, 100},
    };
    for (Sha256Engine engine : engines()) {
        for (const Case& c : cases) {
            std::string name = engineName(engine);
            for (size_t i = 0; i < c.lengths.size(); ++i)
                name += ", " + std::to_string(c.lengths[i]) + " bytes " + std::to_string(c.ahead[i]) + " ahead";
            SCOPED_TRACE(name + ", together " + std::to_string(c.together));
            const size_t count = c.lengths.size();
            ASSERT_LE(count, Sha256Stream::maxTogether);
            std::vector<std::vector<unsigned char>> messages;
            std::vector<Sha256Stream> streams;
            std::vector<size_t> at = c.ahead;
            for (size_t i = 0; i < count; ++i) {
                messages.push_back(message(c.lengths[i], static_cast<unsigned>(i + 1)));
                streams.emplace_back(engine);
                streams[i].update(messages[i].data(), c.ahead[i]);
            }
            while (true) {
                size_t piece = c.together;
                for (size_t i = 0; i < count; ++i) piece = std::min(piece, c.lengths[i] - at[i]);
                if (piece == 0) break;
                Sha256Stream::Feed feeds[Sha256Stream::maxTogether];
                for (size_t i = 0; i < count; ++i) {
                    feeds[i] = {&streams[i], messages[i].data() + at[i]};
                    at[i] += piece;
                }
                Sha256Stream::updateTogether(feeds, count, piece);
            }
            for (size_t i = 0; i < count; ++i) {
                SCOPED_TRACE(i);
                streams[i].update(messages[i].data() + at[i], c.lengths[i] - at[i]);
                EXPECT_EQ(streams[i].final(), libraryDigest(messages[i]));
            }
        }
    }
}
