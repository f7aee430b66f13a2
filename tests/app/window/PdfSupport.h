// The text a PDF written by Qt's PDF printer shows, read back: for each
// text item its first and its last glyph's left edge in points from the
// page's left edge, and its glyph count. Qt writes each page's content
// compressed, scales device units to points by one "cm" matrix at the page's
// start, and places every glyph of an item with a "Td" move and a "Tj".
#pragma once

#include <QByteArray>
#include <QList>
#include <cstdlib>
#include <string>
#include <vector>

namespace windowtest {

struct PdfTextItem {
  double x0 = 0;  // the first glyph, points from the page's left edge
  double x1 = 0;  // the last glyph
  int glyphs = 0;
};

struct PdfText {
  double pageWidth = 0;  // the first page's MediaBox, points
  std::vector<PdfTextItem> items;
};

inline PdfText readPdfText(const std::string& bytes) {
  PdfText out;
  const QByteArray pdf = QByteArray::fromStdString(bytes);
  const qsizetype box = pdf.indexOf("/MediaBox [");
  if (box >= 0) {
    const QList<QByteArray> v = pdf.mid(box + 11, 40).split(' ');
    if (v.size() >= 3) out.pageWidth = v[2].toDouble();
  }
  for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
    const qsizetype end = pdf.indexOf("endstream", at);
    if (end < 0) break;
    // qUncompress wants the expected size first; it grows past a guess.
    QByteArray packed("\x00\x01\x00\x00", 4);
    packed += pdf.mid(at + 7, end - at - 7);
    const QByteArray content = qUncompress(packed);
    at = end;
    if (content.isEmpty()) continue;
    double scale = 1;
    double shift = 0;
    PdfTextItem item;
    double x = 0;
    bool inText = false;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray& raw : lines) {
      const QList<QByteArray> w = raw.simplified().split(' ');
      if (w.size() == 7 && w[6] == "cm") {
        scale = w[0].toDouble();
        shift = w[4].toDouble();
      } else if (w[0] == "BT") {
        inText = true;
        item = PdfTextItem{};
        x = 0;
      } else if (w[0] == "ET" && inText) {
        inText = false;
        if (item.glyphs > 0) out.items.push_back(item);
      } else if (inText && w.size() >= 5 && w[2] == "Td" && w.back() == "Tj") {
        x += w[0].toDouble();
        const double points = shift + x * scale;
        if (item.glyphs == 0) item.x0 = points;
        item.x1 = points;
        ++item.glyphs;
      }
    }
  }
  return out;
}

}  // namespace windowtest
