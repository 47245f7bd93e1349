// The PNG writer of the web build, where there is no libpng: the same pixels as the desktop's
// writer, in an uncompressed deflate stream (stored blocks), so any PNG reader reads it.
#include "platform/display_device.h"
#include "platform/png_writer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace nubilo::platform {
namespace {

// Checks no bounds itself: WriteDisplayPng tests the display's corners against the buffer before
// its loop calls this.
void ReadPixel(const GXDisplayProperties& props, const std::uint8_t* p, std::uint8_t* rgb)
{
    if (props.cBPP == 16) {
        const std::uint16_t v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        // The 555 layout is taken only when its flag is set and the 565 flag is clear; with both
        // or neither, the pixel is read as 565.
        if ((props.ffFormat & kfDirect565) == 0 && (props.ffFormat & kfDirect555) != 0) {
            const unsigned r = (v >> 10) & 0x1F, g = (v >> 5) & 0x1F, b = v & 0x1F;
            // Repeating the top bits in the low ones spreads 0 to 31 over the full 0 to 255: 16
            // gives 128 | 4 = 132 and 31 gives 248 | 7 = 255, where the shift alone would stop at
            // 248.
            rgb[0] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
            rgb[1] = static_cast<std::uint8_t>((g << 3) | (g >> 2));
            rgb[2] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
            return;
        }
        const auto c = ExpandRgb565(v);
        rgb[0] = c[0], rgb[1] = c[1], rgb[2] = c[2];
    } else if (props.cBPP == 24 || props.cBPP == 32) {
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
    } else {
        rgb[0] = rgb[1] = rgb[2] = p[0];
    }
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0)
{
    // Built on the first call only: entry n is what eight single-bit steps make of byte n, so the
    // loop below handles a whole byte with one lookup.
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

// The length counts the data alone but the CRC covers type and data, so start is taken after the
// length is written. With no data, as for IEND, the CRC still covers the four letters of the type.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, Crc32(out.data() + start, out.size() - start));
}

// zlib stream of stored blocks, with its Adler-32.
std::vector<std::uint8_t> StoredZlib(const std::vector<std::uint8_t>& raw)
{
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        // A stored block's length has 16 bits. A 240x320 picture has 320 * 721 = 230,720 raw
        // bytes, which makes three blocks of 65,535 and a last one of 34,115.
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is followed by its complement, also low byte first: 34,115 is 0x8543, written
        // as 43 85 BC 7A.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        // Reducing at each byte keeps both sums below 65521, so neither overflows and each fits
        // its half of the result.
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    PutBig32(z, (b << 16) | a);
    return z;
}

}  // namespace

bool WriteDisplayPng(const std::string& path, const GXDisplayProperties& props, std::span<const std::uint8_t> buffer,
                     std::size_t origin, std::string& error)
{
    const std::size_t w = props.cxWidth;
    const std::size_t h = props.cyHeight;
    const std::int64_t bytesPerPixel = props.cBPP > 0 ? (props.cBPP + 7) / 8 : 1;
    if (w == 0 || h == 0 || w > 0x7FFFFFFF / 3) {
        error = "cannot write " + path + ": the display has no pixels";
        return false;
    }
    const auto offset = [&](std::size_t x, std::size_t y) {
        return static_cast<std::int64_t>(origin) + static_cast<std::int64_t>(y) * props.cbyPitch +
               static_cast<std::int64_t>(x) * props.cbxPitch;
    };
    // The offset is linear in x and y, so its lowest and highest values lie at corners, whichever
    // way the pitches run. Four tests therefore cover every pixel the loop below reads.
    const std::int64_t corners[] = {offset(0, 0), offset(w - 1, 0), offset(0, h - 1), offset(w - 1, h - 1)};
    for (const std::int64_t c : corners) {
        if (c < 0 || c + bytesPerPixel > static_cast<std::int64_t>(buffer.size())) {
            error = "cannot write " + path + ": the frame buffer does not hold the display";
            return false;
        }
    }

    // Each row: filter type 0, then the pixels.
    std::vector<std::uint8_t> raw(h * (1 + w * 3));
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* row = &raw[y * (1 + w * 3)];
        row[0] = 0;
        for (std::size_t x = 0; x < w; ++x) ReadPixel(props, buffer.data() + offset(x, y), row + 1 + x * 3);
    }
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(w));
    PutBig32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", StoredZlib(raw));
    Chunk(png, "IEND", {});

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // Kept before fclose, which may change errno and so hide why the write failed.
    const int writeError = errno;
    // Closing flushes what is still buffered, so a full disk may show only here. It runs after a
    // failed write too, to release the file.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
        return false;
    }
    return true;
}

bool WriteFrameBufferPng(const std::string& path, std::string& error)
{
    return WriteDisplayPng(path, DisplayProperties(), FrameBufferBytes(), FrameBufferOrigin(), error);
}

}  // namespace nubilo::platform
