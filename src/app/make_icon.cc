// Draws the program icon, a black capital C with a smaller lowercase x on a transparent
// ground, and writes it as a .ico with nine images: 48, 32 and 16 pixels at 4, 8 and 24
// bits per pixel, each an uncompressed bitmap with a transparency mask. Runs on the
// build machine: make_icon OUTPUT.ico
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Whether the pixel whose centre is (x, y), in units of the icon's size, is ink.
bool IsInk(double x, double y) {
  // The C: a thick ring open to the right.
  double dx = x - 0.38, dy = y - 0.45;
  double r = std::sqrt(dx * dx + dy * dy);
  double angle = std::atan2(-dy, dx) * 180.0 / 3.14159265358979;
  if (r <= 0.36 && r >= 0.22 && std::fabs(angle) > 42.0) return true;
  // The x: two strokes across a smaller box at the bottom right.
  const double left = 0.64, top = 0.56, size = 0.32, half_stroke = 0.055;
  if (x >= left && x <= left + size && y >= top && y <= top + size) {
    double u = (x - left) / size, v = (y - top) / size;
    if (std::fabs(u - v) * size / std::sqrt(2.0) <= half_stroke) return true;
    if (std::fabs(u + v - 1.0) * size / std::sqrt(2.0) <= half_stroke) return true;
  }
  return false;
}

std::size_t RowBytes(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// One image: BITMAPINFOHEADER, palette, colour rows and mask rows, both bottom-up.
Bytes Image(int size, int bits) {
  Bytes b;
  int colours = bits <= 8 ? 1 << bits : 0;
  std::size_t xor_row = RowBytes(size, bits), and_row = RowBytes(size, 1);
  Put32(b, 40);
  Put32(b, size);
  Put32(b, size * 2);  // colour and mask together
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, 0);  // BI_RGB: uncompressed
  Put32(b, static_cast<std::uint32_t>((xor_row + and_row) * size));
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, colours);
  Put32(b, 0);
  // Palette: entry 0 black, entry 1 white, the rest a grey ramp (unused by the picture).
  for (int i = 0; i < colours; ++i) {
    std::uint8_t level = i == 0 ? 0 : i == 1 ? 255 : static_cast<std::uint8_t>(i * 255 / (colours - 1));
    b.insert(b.end(), {level, level, level, 0});
  }
  Bytes colour(xor_row * size, 0), mask(and_row * size, 0);
  for (int row = 0; row < size; ++row) {
    int y = size - 1 - row;
    for (int x = 0; x < size; ++x) {
      bool ink = IsInk((x + 0.5) / size, (y + 0.5) / size);
      // Ink is black (palette entry 0 or RGB 0); the ground stays 0 and is masked.
      if (!ink) mask[row * and_row + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  b.insert(b.end(), colour.begin(), colour.end());
  b.insert(b.end(), mask.begin(), mask.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  const int kBits[] = {4, 8, 24};
  const int kSizes[] = {48, 32, 16};
  std::vector<Bytes> images;
  Bytes dir;
  for (int bits : kBits)
    for (int size : kSizes) images.push_back(Image(size, bits));
  Put16(dir, 0);
  Put16(dir, 1);
  Put16(dir, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  std::size_t i = 0;
  for (int bits : kBits) {
    for (int size : kSizes) {
      dir.push_back(static_cast<std::uint8_t>(size));
      dir.push_back(static_cast<std::uint8_t>(size));
      dir.push_back(bits == 4 ? 16 : 0);
      dir.push_back(0);
      Put16(dir, 1);
      Put16(dir, bits);
      Put32(dir, static_cast<std::uint32_t>(images[i].size()));
      Put32(dir, offset);
      offset += static_cast<std::uint32_t>(images[i].size());
      ++i;
    }
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(dir.data(), 1, dir.size(), out) == dir.size();
  for (const Bytes& image : images) ok = ok && std::fwrite(image.data(), 1, image.size(), out) == image.size();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::perror(argv[1]);
  return ok ? 0 : 1;
}
