// PNG without zlib: the pixels in an uncompressed deflate stream (stored blocks), which every
// PNG reader reads. The encoder of builds without libpng (the browser's).
#include "device/png_encode.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace nubilo::device {
namespace {

// Passing an earlier result as crc carries on from it, since the inversions at both ends cancel:
// the CRC of a, passed in with b, gives the CRC of a followed by b.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the CRC covers the type and the data but not the
    // length.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// zlib stream of stored blocks, with its Adler-32.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw)
{
    // The two header bytes read as one big-endian number must divide by 31: 0x7801 is 30721, or 31
    // * 991.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gets a final block, of length 0.
    do {
        // A stored block's length has 16 bits. 70000 bytes make two blocks, of 65535 and 4465.
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        // Bit 0 marks the last block and the two type bits stay 0 for stored; the rest of the byte
        // is padding, so the length starts on a byte boundary.
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is repeated inverted, low byte first: 4465 is 0x1171, written 71 11 8E EE.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        // Reducing at each byte keeps both sums below 65521, so they cannot overflow and each fits
        // its half of the result.
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    PutBig32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool EncodeStoredPng(std::FILE* file, const std::uint8_t* rgb, std::size_t width, std::size_t height, std::string& reason)
{
    // Each row: filter type 0, then the pixels.
    const std::size_t rowBytes = width * 3;
    // A picture 2 pixels wide takes 1 + 6 = 7 bytes a row, so row y starts at 7 * y.
    std::vector<std::uint8_t> raw(height * (1 + rowBytes));
    for (std::size_t y = 0; y < height; ++y) {
        raw[y * (1 + rowBytes)] = 0;
        std::copy(rgb + y * rowBytes, rgb + (y + 1) * rowBytes, raw.begin() + static_cast<std::ptrdiff_t>(y * (1 + rowBytes) + 1));
    }
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(width));
    PutBig32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", StoredZlib(raw));
    Chunk(png, "IEND", {});
    if (std::fwrite(png.data(), 1, png.size(), file) != png.size()) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace nubilo::device
