#pragma once

// What the phantom says of itself, and the gestures that a user makes in the views, for the roads
// through the window.
#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include <vtkRenderWindow.h>
#include <vtkRenderer.h>

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"
#include "tools/phantom/phantom.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace journey {

inline Point3d point(const nlohmann::json& xyz) {
  return {xyz[0].get<double>(), xyz[1].get<double>(), xyz[2].get<double>()};
}
inline Point3d point(const double* xyz) { return {xyz[0], xyz[1], xyz[2]}; }
/// As seen from above.
inline Point3d flat(Point3d p) {
  p[2] = 0;
  return p;
}

inline Point3d point(const ON_3dPoint& xyz) { return {xyz.x, xyz.y, xyz.z}; }
inline ON_3dPoint on(const Point3d& xyz) { return {xyz[0], xyz[1], xyz[2]}; }

/// The phantom's rigid motion, from the rows of its matrix.
struct Pose {
  double rows[3][4];

  static Pose fromJson(const nlohmann::json& matrix) {
    Pose pose;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) pose.rows[r][c] = matrix[r][c].get<double>();
    }
    return pose;
  }
  Point3d apply(const Point3d& p) const {
    Point3d result;
    for (int r = 0; r < 3; ++r) {
      result[r] = rows[r][0] * p[0] + rows[r][1] * p[1] + rows[r][2] * p[2] + rows[r][3];
    }
    return result;
  }
  Pose inverse() const {
    Pose result;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) result.rows[r][c] = rows[c][r];
    }
    for (int r = 0; r < 3; ++r) {
      result.rows[r][3] = 0;
      for (int c = 0; c < 3; ++c) result.rows[r][3] -= result.rows[r][c] * rows[c][3];
    }
    return result;
  }
};

/// Where a point of the world shows, in the widget's own coordinates: at the device pixel nearest
/// to it, as a mouse on a screen of any density can point.
inline QPointF onScreen(vtkRenderer& renderer, const QWidget& widget, const Point3d& world) {
  renderer.SetWorldPoint(world[0], world[1], world[2], 1);
  renderer.WorldToDisplay();
  const double* display = renderer.GetDisplayPoint();
  const double ratio = widget.devicePixelRatioF();
  const int* size = renderer.GetRenderWindow()->GetSize();
  // VTK reads a mouse's device pixel row y as the display row (window height - 1 - y).
  return QPointF(qRound(display[0]), qRound(size[1] - 1 - display[1])) / ratio;
}

/// `at` moved to the device pixel nearest to it.
inline QPointF onDevicePixel(const QWidget& widget, const QPointF& at) {
  const double ratio = widget.devicePixelRatioF();
  return QPointF(qRound(at.x() * ratio), qRound(at.y() * ratio)) / ratio;
}

/// The phantom's arch, as it writes it: a point every 2 mm from 80 mm right of the midline to
/// 80 mm left of it.
struct PhantomArch {
  static constexpr double kFirst = -80, kStep = 2;
  const nlohmann::json& points;

  /// Along the arch from the midline, positive on the patient's left, of a point seen from above.
  double along(const Point3d& p) const {
    double best = 1e9, along = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      const Point3d a = flat(point(points[i])), b = flat(point(points[i + 1]));
      const double t = std::clamp(dot(flat(p) - a, b - a) / (b - a).squaredLength(), 0.0, 1.0);
      const double off = (flat(p) - (a + (b - a) * t)).length();
      if (off < best) best = off, along = kFirst + kStep * (static_cast<double>(i) + t);
    }
    return along;
  }
  Point3d at(double along) const {
    const double index = std::clamp((along - kFirst) / kStep, 0.0, points.size() - 1.001);
    const auto i = static_cast<std::size_t>(index);
    const Point3d a = point(points[i]), b = point(points[i + 1]);
    return a + (b - a) * (index - static_cast<double>(i));
  }
};

/// Where a point of the world shows in a view, in the render widget's own coordinates.
inline QPointF onScreen(CTarveluneView& view, const Point3d& world) {
  return onScreen(*view.getRenderer(), *view.getRenderWidget(), world);
}

inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers keys = Qt::NoModifier) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, widget.mapToGlobal(QPoint()) + at, button, buttons, keys);
  QApplication::sendEvent(&widget, &event);
}

inline void clickAt(vtkRenderer& renderer, QWidget& widget, const Point3d& world) {
  const QPointF at = onScreen(renderer, widget, world);
  sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton);
  sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
  sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

inline void clickAt(CTarveluneView& view, const Point3d& world) {
  clickAt(*view.getRenderer(), *view.getRenderWidget(), world);
}

/// Takes what lies at `from` with the left button and lets it go at `to`, through the moves
/// between.
inline void drag(CTarveluneView& view, const Point3d& from, const Point3d& to,
                 Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QWidget& widget = *view.getRenderWidget();
  const QPointF start = onScreen(view, from);
  const QPointF end = onScreen(view, to);
  sendMouse(widget, QEvent::MouseMove, start, Qt::NoButton, keys);
  sendMouse(widget, QEvent::MouseButtonPress, start, Qt::LeftButton, keys);
  constexpr int kMoves = 12;
  for (int i = 1; i <= kMoves; ++i) {
    sendMouse(widget, QEvent::MouseMove, start + onDevicePixel(widget, (end - start) * i / kMoves),
              Qt::LeftButton, keys);
  }
  sendMouse(widget, QEvent::MouseButtonRelease, end, Qt::NoButton, keys);
}

/// Turns the mouse wheel over the middle of the view by `notches` towards the user, which brings
/// the view nearer; by negative ones away from the user.
inline void zoom(CTarveluneView& view, int notches) {
  QWidget& widget = *view.getRenderWidget();
  const QPoint middle(widget.width() / 2, widget.height() / 2);
  for (int i = 0; i < std::abs(notches); ++i) {
    QWheelEvent event(middle, widget.mapToGlobal(middle), {}, {0, notches > 0 ? -120 : 120},
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
  }
}

/// What the phantom wrote about itself.
struct PhantomTruth {
  nlohmann::json json;

  Point3d cusp(int fdi) const { return point(tooth(fdi)["cusp"]); }
  /// On the tooth's axis, where its crown ends.
  Point3d neck(int fdi) const { return point(tooth(fdi)["neck"]); }
  const nlohmann::json& tooth(int fdi) const {
    for (const auto& tooth : json["teeth"]) {
      if (tooth["fdi"] == fdi) return tooth;
    }
    throw std::runtime_error("no tooth " + std::to_string(fdi));
  }
  /// Where an implant fits in place of the missing tooth.
  const nlohmann::json& site(int fdi) const {
    for (const auto& site : json["implantSites"]) {
      if (site["fdi"] == fdi) return site;
    }
    throw std::runtime_error("no site " + std::to_string(fdi));
  }

  static PhantomTruth read(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {nlohmann::json::parse(in)};
  }
};

/// Takes the arch's three handles in the axial view where a user puts them: the ends where the
/// wisdom teeth would stand, a molar behind the last ones, and the middle between the front teeth,
/// of the lower jaw or with `upper` of the upper one. Each target goes to the handle nearest to it.
inline void dragArchOntoTeeth(oxaSplineWidgetOcclusion& spline, CTarveluneView& axial,
                              const PhantomTruth& truth, bool upper = false) {
  const nlohmann::json& arch = truth.json["arch"];
  const auto cusp = [&](int fdi) { return truth.cusp(fdi); };
  const auto beyond = [&](int last) { return cusp(last) + (cusp(last) - cusp(last - 1)); };
  const Point3d targets[] = {
      beyond(upper ? 17 : 47),
      upper ? cusp(11) + (cusp(21) - cusp(11)) * 0.5 : point(arch[arch.size() / 2]),
      beyond(upper ? 27 : 37)};
  for (int handle = 0; handle < 3; ++handle) {
    const Point3d from = spline.handle(handle);
    Point3d to = targets[0];
    for (const Point3d& target : targets) {
      if ((flat(target) - flat(from)).length() < (flat(to) - flat(from)).length()) to = target;
    }
    to[2] = from[2];
    drag(axial, from, to);
  }
}

/// While the arch is edited, the tooth rings stand frozen along it where the program takes each
/// tooth to be. The ends go farther out along the arch until the rings of the teeth on either
/// side of a gap sit on those teeth, as a user lines them up by eye. Returns by how much the rings
/// of 34, 37, 44 and 47 still stand short of their teeth, in millimetres along the arch.
inline double lineUpArchEnds(oxaSplineWidgetOcclusion& spline, CTarveluneView& axial,
                             const oxaDentalNotationWidget& rings, const PhantomTruth& truth) {
  const PhantomArch arch{truth.json["arch"]};
  const auto ringOf = [&](int fdi) {
    for (int button = 0; button < rings.buttonCount(); ++button) {
      if (rings.toothOf(button).number() == fdi) return rings.centreOf(button);
    }
    throw std::runtime_error("no ring for " + std::to_string(fdi));
  };
  const auto ringsShortOf = [&](std::initializer_list<int> teeth) {
    double sum = 0;
    for (const int fdi : teeth)
      sum += std::abs(arch.along(truth.neck(fdi))) - std::abs(arch.along(ringOf(fdi)));
    return sum / static_cast<double>(teeth.size());
  };
  for (int round = 0; round < 4; ++round) {
    for (const int handle : {0, 2}) {
      const Point3d from = spline.handle(handle);
      const bool left = arch.along(from) > 0;
      // A ring moves by about three quarters of what its end moves.
      const double moveOut =
          ringsShortOf(left ? std::initializer_list{34, 37} : std::initializer_list{44, 47}) / 0.75;
      const double along = arch.along(from);
      Point3d to = arch.at(along + (left ? moveOut : -moveOut));
      to[2] = from[2];
      drag(axial, from, to);
    }
  }
  return ringsShortOf({34, 37, 44, 47});
}

/// Where the phantom's scan is on the cheek's side (`side` 1) or the tongue's (-1) of the tooth or
/// in its gap: from beside the arch towards it, at the first height below the cusps where the
/// scan is met.
inline Point3d besideTooth(const PhantomTruth& truth, int fdi, int side = 1) {
  const PhantomArch arch{truth.json["arch"]};
  const double along = arch.along(truth.neck(fdi));
  const Vec3d distal = arch.at(along + 1) - arch.at(along - 1);
  Vec3d outward = Vec3d(-distal[1], distal[0], 0).normalized();
  if (dot(outward, flat(arch.at(along)) - Point3d()) < 0) outward = -outward;
  outward = outward * static_cast<double>(side);
  for (double z = -3.5; z > -10; z -= 0.5) {
    for (double out = 8; out > -2; out -= 0.05) {
      Point3d p = flat(arch.at(along)) + out * outward;
      p[2] = z;
      if (phantom::distanceToScanSurface({p[0], p[1], p[2]}) < 0) return p;
    }
  }
  throw std::runtime_error("no scan beside " + std::to_string(fdi));
}

/// Clicks the rings of these teeth in the tooth chart along the arch.
inline void clickChartTeeth(oxaDentalNotationWidget& chart, CTarveluneView& axial,
                            std::initializer_list<int> teeth) {
  for (const int fdi : teeth) {
    for (int button = 0; button < chart.buttonCount(); ++button) {
      if (chart.toothOf(button).number() == fdi) clickAt(axial, chart.centreOf(button));
    }
  }
}

}  // namespace journey
