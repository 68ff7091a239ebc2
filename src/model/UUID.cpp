/*
 * Makes random version 4 UUIDs from the kernel's random source, and writes a UUID as uppercase hex
 * in dash-separated groups.
 */
#include "model/UUID.h"

#include <sys/random.h>

#include <random>

namespace spanwell {

UUID UUID::random() {
    UUID u;
    size_t filled = 0;
    while (filled < u.bytes.size()) {
        ssize_t n = getrandom(u.bytes.data() + filled, u.bytes.size() - filled, 0);
        // An error or a zero return stops the loop; a short read carries on from where it left
        // off.
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    // If getrandom failed part way, every byte is drawn again from std::random_device, not just
    // the missing ones.
    if (filled < u.bytes.size()) {
        std::random_device device;
        for (auto& b : u.bytes) b = static_cast<uint8_t>(device());
    }
    // These two bytes get the version 4 and variant bits of RFC 4122, so those bits are fixed and
    // not random.
    u.bytes[6] = static_cast<uint8_t>((u.bytes[6] & 0x0F) | 0x40);
    u.bytes[8] = static_cast<uint8_t>((u.bytes[8] & 0x3F) | 0x80);
    return u;
}

std::string UUID::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, which splits the hex into 8-4-4-4-12 digit
        // groups.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace spanwell
