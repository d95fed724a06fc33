#include "endpoints/tile_image.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tellumo::devserver::tiles {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

struct Palette {
  Rgb ground, grid, border, text;
};

constexpr Palette kLight{
    {0xF2, 0xEF, 0xE9}, {0xDD, 0xD8, 0xCF}, {0xB0, 0xA8, 0x9C}, {0x3A, 0x3A, 0x48}};
constexpr Palette kDark{
    {0x1E, 0x20, 0x26}, {0x2C, 0x2F, 0x38}, {0x48, 0x4C, 0x58}, {0xC8, 0xCC, 0xD8}};

// 5 x 7 glyphs, one byte per row, the low five bits from left to right.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
using Glyph = std::array<std::uint8_t, kGlyphHeight>;
constexpr std::array<Glyph, 11> kGlyphs = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
    {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10},  // /
}};

class Canvas {
 public:
  Canvas(int size, Rgb fill) : _size(size), _pixels(static_cast<std::size_t>(size) * size, fill) {}

  void set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= _size || y >= _size) return;
    _pixels[static_cast<std::size_t>(y) * _size + x] = colour;
  }
  void fillRect(int x0, int y0, int w, int h, Rgb colour) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) set(x, y, colour);
  }
  void text(const std::string& s, int centreX, int centreY, int scale, Rgb colour) {
    const int advance = (kGlyphWidth + 1) * scale;
    const int width = static_cast<int>(s.size()) * advance - scale;
    int left = centreX - width / 2;
    const int top = centreY - kGlyphHeight * scale / 2;
    for (char c : s) {
      const int index = c == '/' ? 10 : c - '0';
      if (index >= 0 && index <= 10) {
        const Glyph& glyph = kGlyphs[static_cast<std::size_t>(index)];
        for (int row = 0; row < kGlyphHeight; ++row)
          for (int col = 0; col < kGlyphWidth; ++col)
            if (glyph[static_cast<std::size_t>(row)] & (0x10 >> col))
              fillRect(left + col * scale, top + row * scale, scale, scale, colour);
      }
      left += advance;
    }
  }
  [[nodiscard]] int size() const { return _size; }
  [[nodiscard]] const Rgb& at(int x, int y) const {
    return _pixels[static_cast<std::size_t>(y) * _size + x];
  }

 private:
  int _size;
  std::vector<Rgb> _pixels;
};

void put32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
  put32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(typed.size()))));
}

std::string encodePng(const Canvas& canvas) {
  const int size = canvas.size();
  std::string raw;
  raw.reserve(static_cast<std::size_t>(size) * (size * 3 + 1));
  for (int y = 0; y < size; ++y) {
    raw.push_back('\0');  // filter type None
    for (int x = 0; x < size; ++x) {
      const Rgb& p = canvas.at(x, y);
      raw.push_back(static_cast<char>(p.r));
      raw.push_back(static_cast<char>(p.g));
      raw.push_back(static_cast<char>(p.b));
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
  packed.resize(packedSize);

  std::string header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  return png;
}

}  // namespace

std::string renderTilePng(int z, long long x, long long y, int size, bool dark) {
  const Palette& palette = dark ? kDark : kLight;
  Canvas canvas(size, palette.ground);
  const int step = size / 8;
  for (int i = step; i < size; i += step) {
    canvas.fillRect(i, 0, 1, size, palette.grid);
    canvas.fillRect(0, i, size, 1, palette.grid);
  }
  const int edge = size / 256 + 1;
  canvas.fillRect(0, 0, size, edge, palette.border);
  canvas.fillRect(0, 0, edge, size, palette.border);
  const std::string label = std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
  // Long labels at deep zooms still fit inside the tile.
  int scale = size / 64;
  while (scale > 1 && static_cast<int>(label.size()) * (kGlyphWidth + 1) * scale > size * 9 / 10)
    --scale;
  canvas.text(label, size / 2, size / 2, scale, palette.text);
  return encodePng(canvas);
}

}  // namespace tellumo::devserver::tiles
