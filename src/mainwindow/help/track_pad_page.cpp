/*
 * Builds a complete HTML page as one string by filling the numbered places of a template with two
 * base64-encoded pictures and the translated texts.
 */
#include "mainwindow/help/track_pad_page.h"

#include <QCoreApplication>
#include <QFile>

namespace {

struct MacGUI {
  Q_DECLARE_TR_FUNCTIONS(MacGUI)
};

constexpr char kTemplate[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">"
    "<html><head><style>* {font-family: Verdana, Arial, 'sans-serif' !important;}</style></head>"
    "<body><h2>%3</h2><div style=\"height:200px; font-size: medium; \">"
    "<img src=\"%1\" align=\"right\" width=\"200px\">"
    "<p style=\"font-family: MyriadPro; font-size: large;\"><b>%4</b></p>"
    "<p style=\"font-family: MyriadPro; font-style: italic;\">%5</p></div>"
    "<div style=\"height:200px; font-size: medium;\">"
    "<img src=\"%2\" align=\"right\" height=\"200px\" width=\"200px\">"
    "<p style=\"font-size: large;\"><b>%6</b></p><p style=\"font-style: italic;\">%7</p></div>"
    "</br></body></html>";

// The pictures are SVG whatever their names say.
QString inlined(const QString& resource) {
  QFile file(resource);
  // A picture that cannot be opened leaves its src empty; the page is still built with its texts.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return "data:image/svg+xml;base64," + QString::fromLatin1(file.readAll().toBase64());
}

}  // namespace

QString trackPadPage() {
  // A single arg() call fills %1 to %7 in one pass, so a percent sign in a translation is not
  // taken for a place. The arguments follow the numbers, not the order in the template, where the
  // heading %3 comes first.
  return QString(kTemplate).arg(
      inlined(":/IMAGES/zoomMac"), inlined(":/IMAGES/panMac"), MacGUI::tr("Trackpad information"),
      MacGUI::tr("3D Zoom in and out"), MacGUI::tr("use the \"pinch\" gesture").toHtmlEscaped(),
      MacGUI::tr("Move 3D object"),
      MacGUI::tr("Click on \"shift\" button and on the left corner of the trackpad, then "
                 "swipe with another finger.")
          .toHtmlEscaped());
}
