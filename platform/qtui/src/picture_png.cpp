// Pictures of windows written as PNG in one pass: 8-bit RGB (RGBA where the picture has an alpha
// channel), every row unfiltered, deflated at zlib's fastest level. The pictures are flat colours
// and text, which deflate compresses well without a row filter; choosing a filter per row (as a
// general PNG writer does) costs more than the whole compression here.
#include <zlib.h>

#include <QImage>
#include <cstdint>
#include <vector>

#include "form.h"
#include "platform/private_files.h"

namespace platform::qtui {

namespace {

void put_be32(std::vector<unsigned char>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void put_chunk(std::vector<unsigned char>& out, const char (&type)[5], const unsigned char* data, size_t size) {
  put_be32(out, static_cast<uint32_t>(size));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  put_be32(out, static_cast<uint32_t>(crc32(0, out.data() + at, static_cast<uInt>(size + 4))));
}

}  // namespace

bool write_picture_png(const QImage& picture, const std::string& path) {
  if (picture.isNull()) return false;
  const bool alpha = picture.hasAlphaChannel();
  const QImage image = picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  const auto width = static_cast<uint32_t>(image.width()), height = static_cast<uint32_t>(image.height());
  const size_t row_bytes = static_cast<size_t>(width) * (alpha ? 4 : 3);
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
  // The rows go to the compressor as they stand, each after its filter byte (none).
  std::vector<unsigned char> packed(deflateBound(&z, static_cast<uLong>((row_bytes + 1) * height)));
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  unsigned char filter = 0;
  int status = Z_OK;
  for (uint32_t y = 0; y < height && status == Z_OK; ++y) {
    z.next_in = &filter;
    z.avail_in = 1;
    status = deflate(&z, Z_NO_FLUSH);
    z.next_in = const_cast<uchar*>(image.constScanLine(static_cast<int>(y)));
    z.avail_in = static_cast<uInt>(row_bytes);
    if (status == Z_OK) status = deflate(&z, Z_NO_FLUSH);
    if (status == Z_OK && z.avail_in != 0) status = Z_BUF_ERROR;  // no room left: never with the bound
  }
  if (status == Z_OK) status = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) return false;

  std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});  // depth, colour, methods
  put_chunk(out, "IHDR", header.data(), header.size());
  put_chunk(out, "IDAT", packed.data(), packed.size());
  put_chunk(out, "IEND", nullptr, 0);
  // A picture shows the user's data: the owner's alone, like the rest of it.
  return platform::write_private_file(path, {reinterpret_cast<const char*>(out.data()), out.size()}) == 0;
}

}  // namespace platform::qtui
