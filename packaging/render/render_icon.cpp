// Renders an SVG picture into a square PNG of the given size, for the icon
// sizes the desktop menus look up.
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT.svg SIZE OUTPUT.png\n", argv[0]);
    return 2;
  }
  const QString input = QString::fromLocal8Bit(argv[1]);
  const int size = std::atoi(argv[2]);
  const QString output = QString::fromLocal8Bit(argv[3]);
  if (size <= 0) {
    std::fprintf(stderr, "%s: the size must be a positive number: %s\n", argv[0], argv[2]);
    return 2;
  }

  // Without an application object: the picture has no text, so no fonts and
  // no windowing platform are needed at build time.
  QSvgRenderer renderer(input);
  if (!renderer.isValid()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
  }
  if (!image.save(output, "PNG")) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
    return 1;
  }
  return 0;
}
