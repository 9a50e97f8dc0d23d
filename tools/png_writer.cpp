/*
 * Compresses RGBA pixels into a PNG file with its own deflate encoder. Encode puts a filter byte
 * before each row, passes the rows to Zlib and wraps the result in chunks. Zlib finds repeats
 * through hash chains and sends literals and copies by way of PutSymbol and PutMatch to a
 * BitWriter. That writer appends to Zlib's own output vector, so it must be flushed before the
 * checksum follows directly.
 */
#include "tools/png_writer.h"

#include <cstddef>

namespace png_writer {
namespace {

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t Crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

uint32_t Adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// A PNG chunk: its length, its type and data, and the CRC of those two.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, uint32_t(data.size()));
    // Taken after the length is written, because the CRC leaves the length out.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(&out[start], out.size() - start));
}

// Deflate's bits, least significant first; its Huffman codes go most significant first.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint32_t bits = 0;
    int count = 0;

    // `value` must fit in n bits, as nothing masks it before the OR. At most 7 bits stay pending
    // between calls, so even the 13 extra bits of a far distance fit in `bits`.
    void Put(uint32_t value, int n) {
        bits |= value << count;
        count += n;
        for (; count >= 8; count -= 8, bits >>= 8) out.push_back(uint8_t(bits));
    }
    void PutCode(uint32_t code, int n) {
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1) << (n - 1 - i);
        Put(reversed, n);
    }
    void Flush() {
        if (count > 0) out.push_back(uint8_t(bits));
        bits = 0;
        count = 0;
    }
};

// The fixed literal/length code of deflate's block type 1.
void PutSymbol(BitWriter& w, int symbol) {
    // The ranges share no prefix: 8-bit codes run from 0x30 to 0xBF and 0xC0 to 0xC7, 9-bit ones
    // start with 0xC8 or more, and 7-bit ones stay below 0x18.
    if (symbol < 144) {
        w.PutCode(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.PutCode(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        w.PutCode(symbol - 256, 7);
    } else {
        w.PutCode(0xC0 + symbol - 280, 8);
    }
}

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};

// A copy of `length` bytes from `distance` back: its length symbol and distance code
// (five fixed bits), each with its extra bits.
void PutMatch(BitWriter& w, int length, int distance) {
    // Searching down from the top gives 258 its own symbol rather than 227 plus 31. Length 20 has
    // base 19 at index 12: symbol 269, then 1 in two extra bits.
    int l = 28;
    while (kLengthBase[l] > length) --l;
    PutSymbol(w, 257 + l);
    w.Put(uint32_t(length - kLengthBase[l]), kLengthExtra[l]);
    int d = 29;
    while (kDistanceBase[d] > distance) --d;
    w.PutCode(uint32_t(d), 5);
    w.Put(uint32_t(distance - kDistanceBase[d]), d < 4 ? 0 : d / 2 - 1);
}

constexpr int kMinMatch = 3, kMaxMatch = 258, kWindow = 32768, kMaxChain = 128;
constexpr int kHashBits = 15;

// Reads three bytes, so callers check that they exist. Different triples may share a hash; Zlib
// compares the bytes themselves.
int Hash(const std::vector<uint8_t>& d, size_t at) {
    return ((d[at] << 10) ^ (d[at + 1] << 5) ^ d[at + 2]) & ((1 << kHashBits) - 1);
}

}  // namespace

std::vector<uint8_t> Zlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0x01};
    BitWriter w{out};
    w.Put(1, 1);  // the last block
    w.Put(1, 2);  // of fixed codes
    // Chains of earlier positions with the same three bytes ahead, newest first.
    std::vector<long> head(size_t(1) << kHashBits, -1), previous(raw.size(), -1);
    const size_t n = raw.size();
    auto remember = [&](size_t at) {
        if (at + kMinMatch > n) return;
        const int h = Hash(raw, at);
        previous[at] = head[h];
        head[h] = long(at);
    };
    for (size_t at = 0; at < n;) {
        int best = 0, bestDistance = 0;
        if (at + kMinMatch <= n) {
            long from = head[Hash(raw, at)];
            // Distances grow along the chain, so the first one beyond the window ends the search.
            // kMaxChain bounds the time spent on very repetitive data.
            for (int chain = 0; from >= 0 && at - size_t(from) <= kWindow && chain < kMaxChain;
                 ++chain, from = previous[from]) {
                int length = 0;
                // A match may run on past `at` into the bytes it produces itself: in a row of
                // zeros, the first goes out as a literal and the rest copy from distance 1.
                while (length < kMaxMatch && at + length < n &&
                       raw[from + length] == raw[at + length])
                    ++length;
                // Strictly longer, so the nearest of equal matches wins and its distance needs no
                // more extra bits.
                if (length > best) {
                    best = length;
                    bestDistance = int(at - size_t(from));
                    if (length == kMaxMatch) break;
                }
            }
        }
        if (best >= kMinMatch) {
            PutMatch(w, best, bestDistance);
            // Positions inside the copy are remembered too, so later matches can start at them.
            for (int i = 0; i < best; ++i) remember(at + i);
            at += best;
        } else {
            PutSymbol(w, raw[at]);
            remember(at);
            ++at;
        }
    }
    PutSymbol(w, 256);  // end of block
    w.Flush();
    // The checksum is of the uncompressed bytes and starts on a whole byte, after the flush.
    PutBig32(out, Adler32(raw));
    return out;
}

std::vector<uint8_t> Encode(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, no interlace
    PutChunk(out, "IHDR", header);
    const size_t rowBytes = size_t(width) * 4;
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // unfiltered: the icon's flat colours repeat as they are
        raw.insert(raw.end(), rgba.begin() + long(y * rowBytes),
                   rgba.begin() + long((y + 1) * rowBytes));
    }
    PutChunk(out, "IDAT", Zlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

}  // namespace png_writer
