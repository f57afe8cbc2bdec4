/*
 * Finds the splash and the logos of an edition among the Qt resources. A missing splash is
 * replaced by one drawn here, while a missing logo stays null. Both pictures get the screen's
 * pixel ratio last, or 1 if there is no application object yet.
 */
#include "app/edition_look.h"

#include <QGuiApplication>
#include <QPainter>

namespace {

QPixmap drawnSplash() {
  const QPixmap mark(":ZarnSplash");
  // The margin is 50 pixels at each side, 60 above and 80 below: a mark of 300 by 200 gives a
  // splash of 400 by 340.
  QPixmap splash(mark.size() + QSize(100, 140));
  splash.fill(Qt::white);
  QPainter painter(&splash);
  painter.drawPixmap(50, 60, mark);
  painter.setPen(QColor("#137a8c"));
  // With this pen `drawRect` reaches one pixel beyond the rectangle's width and height; without
  // the adjustment the right and bottom edges would fall outside the picture.
  painter.drawRect(splash.rect().adjusted(0, 0, -1, -1));
  return splash;
}

QPixmap scaledLogo(const QPixmap& logo, QSize size) {
  // Scaling a null pixmap would make Qt print a warning, so it is handed back as it is.
  return logo.isNull() ? logo : logo.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QPixmap splashPicture(int splashType) {
  // An installation's resource file may bring an edition's own splash; every other start shows
  // the program's.
  const std::pair<int, const char*> kOwnSplashes[] = {
      {1, ":/kastrel_splash"},     {2, ":TravexSplash"},  {3, ":VelsaSplash"},
      {4, ":/res/KVT_Splash.gif"}, {7, ":FaltrumSplash"}, {8, ":Vortal_Splash"},
      {10, ":Wendelholm_Splash"},
  };
  QPixmap splash;
  for (const auto& [type, path] : kOwnSplashes) {
    // A failed load leaves the pixmap null, which leads to the drawn splash below.
    if (type == splashType) splash.load(path);
  }
  if (splash.isNull()) splash = drawnSplash();
  splash.setDevicePixelRatio(qApp ? qApp->devicePixelRatio() : 1.0);
  return splash;
}

QPixmap editionLogo(Edition edition, bool poweredBy) {
  enum Size { kAsDrawn, kToolbar, kVortal };
  // By edition code, from 1.
  constexpr struct {
    const char* normal;
    Size size;
    const char* poweredBy;
  } kLogos[] = {
      {":/logozarn", kToolbar, ""},
      {":/haldo68x190", kAsDrawn, ":/haldo68x190"},
      {":/images/Toolbar-oben/Logo_2velsa.png", kAsDrawn,
       ":/images/Toolbar-oben/2VelsaPoweredBy.png"},
      {":/logozarn", kToolbar, ":/images/Toolbar-oben/ZarnPoweredBy.png"},
      {":/LogoSarvotek", kAsDrawn, ":/images/Toolbar-oben/SarvotekPoweredBy.png"},
      {":/logozarn", kToolbar, ":/images/Toolbar-oben/YotPoweredBy.png"},
      {":/logozarn", kToolbar, ""},
      {":/images/Toolbar-oben/LogoFaltrumSmall.png", kAsDrawn,
       ":/images/Toolbar-oben/LogoFaltrumSmall.png"},
      {":Vortal_Logo", kVortal, ":Vortal_Power"},
      {":/Wendelholm_Logo_scaled", kToolbar, ""},
  };
  // Code 1 reads row 0 and code 10 the last row, so a new edition code needs its row here before
  // it is looked up.
  const auto& logos = kLogos[edition.code() - 1];
  const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
  QPixmap logo(poweredBy ? logos.poweredBy : logos.normal);
  // On a screen of ratio 2 the logo is fitted into 354 by 136 pixels, which the ratio set below
  // shows as 177 by 68.
  if (!poweredBy && logos.size == kToolbar) logo = scaledLogo(logo, QSize(177, 68) * ratio);
  if (!poweredBy && logos.size == kVortal) logo = scaledLogo(logo, QSize(200, 77));
  logo.setDevicePixelRatio(ratio);
  return logo;
}
