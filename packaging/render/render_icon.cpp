// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Renders our SVG pictures to bitmaps at build time, with the build machine's
// Qt Svg:
//   render_icon INPUT.svg SIZE OUTPUT.png          a square SIZE x SIZE picture
//   render_icon --scale N INPUT.svg OUTPUT.png     N times the picture's own size
//   render_icon --ico OUTPUT.ico INPUT.svg SIZE... a Windows icon holding each size
//   render_icon --pixels OUTPUT INPUT.svg SIZE...  the renderings the program draws
// The first gives the icon sizes the desktop menus look up. The program draws
// its pictures from --pixels files, where a SIZE is either Nx, N times the
// picture's own size, or N, a square of N pixels: ready pixels that it takes
// without decoding anything or loading Qt Svg or an image plugin on start-up.
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* program = "render_icon";

int Usage() {
  std::fprintf(stderr,
               "usage: %s INPUT.svg SIZE OUTPUT.png\n"
               "       %s --scale N INPUT.svg OUTPUT.png\n"
               "       %s --ico OUTPUT.ico INPUT.svg SIZE...\n"
               "       %s --pixels OUTPUT INPUT.svg SIZE|Nx...\n",
               program, program, program, program);
  return 2;
}

// A positive whole number, or 0 for anything else.
int ReadPositive(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && value > 0 && value <= 4096 ? static_cast<int>(value) : 0;
}

// Without an application object: the pictures have no text, so no fonts and
// no windowing platform are needed at build time.
QImage Render(QSvgRenderer& renderer, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  renderer.render(&painter);
  return image;
}

void PutLE16(QByteArray& out, unsigned value) {
  out.append(static_cast<char>(value & 0xFF));
  out.append(static_cast<char>((value >> 8) & 0xFF));
}

void PutLE32(QByteArray& out, std::uint32_t value) {
  PutLE16(out, value & 0xFFFF);
  PutLE16(out, value >> 16);
}

// An icon image in the classic form: a 32-bit BITMAPINFOHEADER bitmap, rows
// bottom-up, its height doubled for the 1-bit AND mask that follows (all
// zero: the alpha channel decides). Every Windows version and Wine read it.
QByteArray BitmapEntry(const QImage& picture) {
  const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  const int side = image.width();
  QByteArray out;
  PutLE32(out, 40);  // biSize
  PutLE32(out, static_cast<std::uint32_t>(side));
  PutLE32(out, static_cast<std::uint32_t>(side * 2));
  PutLE16(out, 1);   // planes
  PutLE16(out, 32);  // bits per pixel
  PutLE32(out, 0);   // BI_RGB
  const int mask_stride = ((side + 31) / 32) * 4;
  PutLE32(out, static_cast<std::uint32_t>(side * side * 4 + mask_stride * side));
  for (int i = 0; i < 4; ++i) PutLE32(out, 0);  // resolution and palette: unused
  for (int y = side - 1; y >= 0; --y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < side; ++x) {
      out.append(static_cast<char>(qBlue(row[x])));
      out.append(static_cast<char>(qGreen(row[x])));
      out.append(static_cast<char>(qRed(row[x])));
      out.append(static_cast<char>(qAlpha(row[x])));
    }
  }
  out.append(QByteArray(mask_stride * side, '\0'));
  return out;
}

// The 256-pixel image goes in as PNG, which is how Windows expects its
// largest icon and keeps the file small.
QByteArray PngEntry(const QImage& image) {
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return out;
}

// The .ico container: a 6-byte header, a 16-byte directory entry per image,
// then the images.
QByteArray IcoFile(const std::vector<QImage>& images) {
  std::vector<QByteArray> entries;
  for (const QImage& image : images) {
    entries.push_back(image.width() >= 256 ? PngEntry(image) : BitmapEntry(image));
  }
  QByteArray out;
  PutLE16(out, 0);  // reserved
  PutLE16(out, 1);  // an icon, not a cursor
  PutLE16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int side = images[i].width();
    out.append(static_cast<char>(side >= 256 ? 0 : side));  // 0 stands for 256
    out.append(static_cast<char>(side >= 256 ? 0 : side));
    out.append('\0');  // no palette
    out.append('\0');  // reserved
    PutLE16(out, 1);   // planes
    PutLE16(out, 32);  // bits per pixel
    PutLE32(out, static_cast<std::uint32_t>(entries[i].size()));
    PutLE32(out, offset);
    offset += static_cast<std::uint32_t>(entries[i].size());
  }
  for (const QByteArray& entry : entries) out.append(entry);
  return out;
}

// The program's own picture file (read by window/controls/picture.cpp), all
// numbers little-endian: "VKPX", the picture's own width and height (u16
// each), the count of renderings (u16), then each rendering: its width and
// height in pixels (u16 each) and its rows, top to bottom, of 32-bit
// premultiplied ARGB pixels.
QByteArray PixelsFile(QSize own, const std::vector<QImage>& images) {
  QByteArray out("VKPX");
  PutLE16(out, static_cast<unsigned>(own.width()));
  PutLE16(out, static_cast<unsigned>(own.height()));
  PutLE16(out, static_cast<unsigned>(images.size()));
  for (const QImage& image : images) {
    PutLE16(out, static_cast<unsigned>(image.width()));
    PutLE16(out, static_cast<unsigned>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) PutLE32(out, row[x]);
    }
  }
  return out;
}

bool WriteFile(const QString& path, const QByteArray& data) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
  program = argv[0];
  const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  QString input;
  QString output;
  std::vector<int> sides;
  std::vector<int> scales;
  int scale = 0;
  if (mode == QLatin1String("--scale")) {
    if (argc != 5 || (scale = ReadPositive(argv[2])) == 0) return Usage();
    input = QString::fromLocal8Bit(argv[3]);
    output = QString::fromLocal8Bit(argv[4]);
  } else if (mode == QLatin1String("--ico")) {
    if (argc < 5) return Usage();
    output = QString::fromLocal8Bit(argv[2]);
    input = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
      const int side = ReadPositive(argv[i]);
      if (side == 0 || side > 256) {
        std::fprintf(stderr, "%s: an icon size is 1 to 256 pixels: %s\n", program, argv[i]);
        return 2;
      }
      sides.push_back(side);
    }
  } else if (mode == QLatin1String("--pixels")) {
    if (argc < 5) return Usage();
    output = QString::fromLocal8Bit(argv[2]);
    input = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
      const std::size_t length = std::strlen(argv[i]);
      const bool scaled = length > 1 && argv[i][length - 1] == 'x';
      const int value = ReadPositive(scaled ? std::string(argv[i], length - 1).c_str() : argv[i]);
      if (value == 0 || (scaled && value > 8)) {
        std::fprintf(stderr, "%s: a size is N pixels or Nx, up to 8x: %s\n", program, argv[i]);
        return 2;
      }
      (scaled ? scales : sides).push_back(value);
    }
  } else {
    if (argc != 4) return Usage();
    const int side = ReadPositive(argv[2]);
    if (side == 0) {
      std::fprintf(stderr, "%s: the size must be a positive number: %s\n", program, argv[2]);
      return 2;
    }
    input = QString::fromLocal8Bit(argv[1]);
    output = QString::fromLocal8Bit(argv[3]);
    sides.push_back(side);
  }

  QSvgRenderer renderer(input);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "%s: cannot read %s\n", program, qPrintable(input));
    return 1;
  }

  bool written = false;
  if (mode == QLatin1String("--pixels")) {
    const QSize own = renderer.defaultSize();
    if (own.isEmpty() || own.width() > 4096 || own.height() > 4096) {
      std::fprintf(stderr, "%s: %s has no usable size of its own\n", program, qPrintable(input));
      return 1;
    }
    std::vector<QImage> images;
    for (const int factor : scales) images.push_back(Render(renderer, own * factor));
    for (const int side : sides) images.push_back(Render(renderer, QSize(side, side)));
    written = WriteFile(output, PixelsFile(own, images));
  } else if (mode == QLatin1String("--ico")) {
    std::vector<QImage> images;
    for (const int side : sides) images.push_back(Render(renderer, QSize(side, side)));
    written = WriteFile(output, IcoFile(images));
  } else {
    const QSize size = scale > 0 ? renderer.defaultSize() * scale : QSize(sides[0], sides[0]);
    written = Render(renderer, size).save(output, "PNG");
  }
  if (!written) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(output));
    return 1;
  }
  return 0;
}
