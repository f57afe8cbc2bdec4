#include "app/edition_look.h"

#include <QPainter>

QPixmap splashPicture() {
  const QPixmap mark(":ZarnSplash");
  QPixmap splash(mark.size() + QSize(100, 140));
  splash.fill(Qt::white);
  QPainter painter(&splash);
  painter.drawPixmap(50, 60, mark);
  painter.setPen(QColor("#137a8c"));
  painter.drawRect(splash.rect().adjusted(0, 0, -1, -1));
  return splash;
}

QPixmap editionLogo(Edition edition, bool poweredBy) {
  // By edition code, from 1.
  constexpr struct {
    const char* normal;
    const char* poweredBy;
  } kLogos[] = {
      {":/logozarn", ""},
      {":/haldo68x190", ":/haldo68x190"},
      {":/images/Toolbar-oben/Logo_2velsa.png", ":/images/Toolbar-oben/2VelsaPoweredBy.png"},
      {":/logozarn", ":/images/Toolbar-oben/ZarnPoweredBy.png"},
      {":/LogoSarvotek", ":/images/Toolbar-oben/SarvotekPoweredBy.png"},
      {":/logozarn", ":/images/Toolbar-oben/YotPoweredBy.png"},
      {":/logozarn", ""},
      {":/images/Toolbar-oben/LogoFaltrumSmall.png", ":/images/Toolbar-oben/LogoFaltrumSmall.png"},
      {":Vortal_Logo", ":Vortal_Power"},
      {":/Wendelholm_Logo_scaled", ""},
  };
  const auto& logos = kLogos[edition.code() - 1];
  return QPixmap(poweredBy ? logos.poweredBy : logos.normal);
}
