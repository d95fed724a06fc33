#include "endpoints/tile_image.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <tuple>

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

// The PNG's filtered scanlines (a filter byte, then RGB) written straight away: every row is
// a copy of one of three prepared rows, and the label is drawn over them.
class Scanlines {
 public:
  void reset(int size, const Palette& palette) {
    _size = size;
    _stride = static_cast<std::size_t>(size) * 3 + 1;
    // assign() keeps the capacity: a tile after the first allocates nothing.
    _data.assign(_stride * static_cast<std::size_t>(size), '\0');
    const int step = size / 8;
    const int edge = size / 256 + 1;
    fillRow(_plain, palette.ground);
    fillRow(_grid, palette.grid);
    fillRow(_border, palette.border);
    for (int x = step; x < size; x += step) put(_plain.data(), x, palette.grid);
    for (int x = 0; x < edge; ++x) {
      put(_plain.data(), x, palette.border);
      put(_grid.data(), x, palette.border);
    }
    for (int y = 0; y < size; ++y) {
      const std::string& row = y < edge ? _border : (y >= step && y % step == 0) ? _grid : _plain;
      std::memcpy(_data.data() + _stride * static_cast<std::size_t>(y), row.data(), _stride);
    }
  }

  void fillRect(int x0, int y0, int w, int h, Rgb colour) {
    for (int y = std::max(y0, 0); y < std::min(y0 + h, _size); ++y) {
      char* row = _data.data() + _stride * static_cast<std::size_t>(y);
      for (int x = std::max(x0, 0); x < std::min(x0 + w, _size); ++x) put(row, x, colour);
    }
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

  [[nodiscard]] const std::string& data() const { return _data; }

 private:
  void fillRow(std::string& row, Rgb colour) const {
    row.assign(_stride, '\0');
    for (int x = 0; x < _size; ++x) put(row.data(), x, colour);
  }
  static void put(char* row, int x, Rgb colour) {
    char* p = row + 1 + static_cast<std::size_t>(x) * 3;
    p[0] = static_cast<char>(colour.r);
    p[1] = static_cast<char>(colour.g);
    p[2] = static_cast<char>(colour.b);
  }

  int _size = 0;
  std::size_t _stride = 0;
  std::string _data, _plain, _grid, _border;
};

void put32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

void chunk(std::string& out, const char* type, const char* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.append(type, 4);
  out.append(data, size);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  put32(out, static_cast<std::uint32_t>(crc32(0L, bytes, static_cast<uInt>(size + 4))));
}

// One compressor kept for the process: its tables are allocated once, not per tile.
class Packer {
 public:
  Packer() { deflateInit(&_stream, Z_BEST_SPEED); }  // flat colour packs well at the fastest level
  ~Packer() { deflateEnd(&_stream); }
  Packer(const Packer&) = delete;
  Packer& operator=(const Packer&) = delete;

  const std::string& pack(const std::string& raw) {
    deflateReset(&_stream);
    _out.resize(deflateBound(&_stream, static_cast<uLong>(raw.size())));
    _stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    _stream.avail_in = static_cast<uInt>(raw.size());
    _stream.next_out = reinterpret_cast<Bytef*>(_out.data());
    _stream.avail_out = static_cast<uInt>(_out.size());
    deflate(&_stream, Z_FINISH);
    _out.resize(_stream.total_out);
    return _out;
  }

 private:
  z_stream _stream{};
  std::string _out;
};

struct Scratch {
  Scanlines lines;
  Packer packer;
};

std::string drawTilePng(Scratch& scratch, int z, long long x, long long y, int size, bool dark) {
  const Palette& palette = dark ? kDark : kLight;
  Scanlines& lines = scratch.lines;
  lines.reset(size, palette);
  const std::string label = std::to_string(z) + "/" + std::to_string(x) + "/" + std::to_string(y);
  // Long labels at deep zooms still fit inside the tile.
  int scale = size / 64;
  while (scale > 1 && static_cast<int>(label.size()) * (kGlyphWidth + 1) * scale > size * 9 / 10)
    --scale;
  lines.text(label, size / 2, size / 2, scale, palette.text);
  const std::string& packed = scratch.packer.pack(lines.data());

  std::string header;
  put32(header, static_cast<std::uint32_t>(size));
  put32(header, static_cast<std::uint32_t>(size));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  png.reserve(packed.size() + 64);
  chunk(png, "IHDR", header.data(), header.size());
  chunk(png, "IDAT", packed.data(), packed.size());
  chunk(png, "IEND", "", 0);
  return png;
}

}  // namespace

std::string renderTilePng(int z, long long x, long long y, int size, bool dark) {
  // A map view asks for the same tiles again and again, and every stand-in of a process (one
  // per test case) serves the same pictures: each is drawn once and kept for the process.
  // Drawing happens under the lock, so one set of scratch buffers serves every server thread.
  using Key = std::tuple<int, long long, long long, int, bool>;
  static std::mutex mutex;
  static std::map<Key, std::string> drawn;
  static std::deque<Key> order;
  static Scratch scratch;
  constexpr std::size_t kKept = 4096;
  const Key key{z, x, y, size, dark};
  const std::lock_guard lock(mutex);
  if (const auto it = drawn.find(key); it != drawn.end()) return it->second;
  std::string png = drawTilePng(scratch, z, x, y, size, dark);
  drawn.emplace(key, png);
  order.push_back(key);
  if (order.size() > kKept) {
    drawn.erase(order.front());
    order.pop_front();
  }
  return png;
}

}  // namespace tellumo::devserver::tiles
