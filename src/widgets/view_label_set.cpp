#include "widgets/view_label_set.h"

#include <vtkCommand.h>
#include <vtkCoordinate.h>
#include <vtkNew.h>
#include <vtkRenderer.h>
#include <vtkTextActor.h>
#include <vtkTextProperty.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "controls/fonts.h"

namespace {

double devicePixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1;
}

/// VTK applies the device pixel ratio itself.
constexpr int kFullFontSize = 17;

/// Free pixels between two labels that would otherwise touch.
constexpr double kLabelGap = 4;
/// Free pixels between a label and what it stands beside.
constexpr double kBesideGap = 8;
/// Free pixels between the point under the mouse and a hint at it: the pointer's height below it,
/// a marker's half width above it.
constexpr int kBelowPointer = 20;
constexpr int kAbovePoint = 12;

/// A label's box in display coordinates.
struct LabelBox {
  double x, y, width, height;

  bool overlaps(const LabelBox& other) const {
    return x < other.x + other.width + kLabelGap && other.x < x + width + kLabelGap &&
           y < other.y + other.height && other.y < y + height;
  }
  bool meets(const CBox<double, 2>& area) const {
    return x < area.max[0] && area.min[0] < x + width && y < area.max[1] &&
           area.min[1] < y + height;
  }
};

/// The first of `spots`, lower left corners for a label of `size`, where it lies whole inside the
/// window and under none of `covered`; none where each is out of sight in part.
std::optional<std::array<double, 2>> firstInSight(const std::vector<std::array<double, 2>>& spots,
                                                  const double size[2], const int window[2],
                                                  const std::vector<CBox<double, 2>>& covered) {
  for (const auto& [x, y] : spots) {
    const LabelBox box{x, y, size[0], size[1]};
    if (x < 0 || y < 0 || x + size[0] > window[0] || y + size[1] > window[1]) continue;
    if (std::ranges::none_of(covered, [&](const auto& area) { return box.meets(area); }))
      return std::array{x, y};
  }
  return std::nullopt;
}

/// Where a label of `width` stands beside each of `covered`, on its left and on its right, the
/// nearest to `x` first.
std::vector<double> besideEach(const std::vector<CBox<double, 2>>& covered, double width,
                               double x) {
  std::vector<double> places;
  for (const auto& area : covered) {
    places.push_back(area.min[0] - kLabelGap - width);
    places.push_back(area.max[0] + kLabelGap);
  }
  std::ranges::sort(places, {}, [x](double place) { return std::abs(place - x); });
  return places;
}

}  // namespace

ViewLabelSet::ViewLabelSet(vtkRenderer& renderer)
    : m_renderer(&renderer), m_style(vtkSmartPointer<vtkTextProperty>::New()) {
  m_layoutObserver =
      renderer.AddObserver(vtkCommand::StartEvent, this, &ViewLabelSet::spreadAnchoredLabels);
  useFontResource(*m_style, "/images/fonts/MyriadPro-Regular.otf");
  m_style->SetFontSize(kFullFontSize);
  m_style->SetColor(1, 1, 0.5);
  m_style->SetBackgroundColor(0, 0, 0);
  m_style->SetBackgroundOpacity(0.2);
}

ViewLabelSet::~ViewLabelSet() {
  m_renderer->RemoveObserver(m_layoutObserver);
  clear();
}

vtkTextActor* ViewLabelSet::labelShowing(const std::string& key, const QString& text) {
  if (text.isEmpty()) {
    removeLabel(key);
    return nullptr;
  }
  auto& label = m_labels[key];
  if (!label) {
    label = vtkSmartPointer<vtkTextActor>::New();
    label->SetTextProperty(m_style);
    label->PickableOff();
    m_renderer->AddViewProp(label);
  }
  label->SetInput(text.toUtf8().constData());
  return label;
}

void ViewLabelSet::setLabel(const Point3d& position, const std::string& key, const QString& text) {
  vtkTextActor* label = labelShowing(key, text);
  if (!label) return;
  // At an offset in pixels from the point, which spreadAnchoredLabels sets at each render.
  vtkCoordinate* corner = label->GetPositionCoordinate();
  vtkCoordinate* anchor = corner->GetReferenceCoordinate();
  if (!anchor) {
    vtkNew<vtkCoordinate> made;
    made->SetCoordinateSystemToWorld();
    corner->SetReferenceCoordinate(made);
    corner->SetCoordinateSystemToDisplay();
    corner->SetValue(0, 0);
    anchor = made;
  }
  anchor->SetValue(position.data());
}

vtkTextActor* ViewLabelSet::labelInDisplay(const std::string& key, const QString& text,
                                           double size[2]) {
  vtkTextActor* label = labelShowing(key, text);
  if (!label) return nullptr;
  label->GetSize(m_renderer, size);
  label->GetPositionCoordinate()->SetReferenceCoordinate(nullptr);
  return label;
}

void ViewLabelSet::setLabelAtPixel(int x, int y, const std::string& key, const QString& text,
                                   const std::vector<CBox<double, 2>>& covered) {
  double size[2] = {};
  vtkTextActor* label = labelInDisplay(key, text, size);
  if (!label) return;
  const int* window = m_renderer->GetSize();
  const int width = static_cast<int>(size[0]), height = static_cast<int>(size[1]);
  // Below the pointer, as a tooltip stands, or above the point where the view ends: never over the
  // point that the click takes, nor a marker that it sets there.
  const int below = y - kBelowPointer - height;
  const int above = y + kAbovePoint;
  const int left = std::clamp(x, 0, std::max(window[0] - width, 0));
  std::vector<std::array<double, 2>> spots{{double(left), double(below)},
                                           {double(left), double(above)}};
  for (const double beside : besideEach(covered, size[0], left)) {
    spots.push_back({beside, double(below)});
    spots.push_back({beside, double(above)});
  }
  // Where neither leaves room, at the mouse's height past the pointer, or before the point.
  const double middle = y - size[1] / 2;
  spots.push_back({double(x + kBelowPointer), middle});
  spots.push_back({x - kAbovePoint - size[0], middle});
  const auto shown = firstInSight(spots, size, window, covered);
  const int bottom = below >= 0 ? below : std::min(above, std::max(window[1] - height, 0));
  label->SetDisplayPosition(shown ? static_cast<int>(std::lround((*shown)[0])) : left,
                            shown ? static_cast<int>(std::lround((*shown)[1])) : bottom);
}

void ViewLabelSet::setLabelBeside(const CBox<double, 2>& clearOf, int y, const std::string& key,
                                  const QString& text,
                                  const std::vector<CBox<double, 2>>& covered) {
  double size[2] = {};
  vtkTextActor* label = labelInDisplay(key, text, size);
  if (!label) return;
  const int* window = m_renderer->GetSize();
  const double onTheRight = clearOf.max[0] + kBesideGap;
  const double onTheLeft = clearOf.min[0] - kBesideGap - size[0];
  double x = onTheRight;
  if (x + size[0] > window[0] && onTheLeft >= 0) x = onTheLeft;
  x = std::clamp(x, 0.0, std::max(window[0] - size[0], 0.0));
  const double bottom = std::clamp(y - size[1] / 2, 0.0, std::max(window[1] - size[1], 0.0));
  std::optional<std::array<double, 2>> shown;
  if (!covered.empty()) {
    // Either side of what it tells of, at the height asked or just above or below what hides it.
    std::vector<double> heights{bottom};
    for (const auto& area : covered) {
      heights.push_back(area.max[1] + kLabelGap);
      heights.push_back(area.min[1] - kLabelGap - size[1]);
    }
    std::ranges::sort(heights, {}, [bottom](double at) { return std::abs(at - bottom); });
    std::vector<std::array<double, 2>> spots;
    for (const double at : heights) {
      for (const double side : {x, x == onTheLeft ? onTheRight : onTheLeft})
        spots.push_back({side, at});
    }
    shown = firstInSight(spots, size, window, covered);
  }
  label->SetDisplayPosition(static_cast<int>(std::lround(shown ? (*shown)[0] : x)),
                            static_cast<int>(std::lround(shown ? (*shown)[1] : bottom)));
}

void ViewLabelSet::spreadAnchoredLabels() {
  struct Anchored {
    vtkTextActor* label;
    LabelBox box;
  };
  std::vector<Anchored> anchored;
  for (const auto& [key, label] : m_labels) {
    vtkCoordinate* anchor = label->GetPositionCoordinate()->GetReferenceCoordinate();
    if (!anchor || !label->GetVisibility()) continue;
    const double* at = anchor->GetComputedDoubleDisplayValue(m_renderer);
    double size[2] = {};
    label->GetSize(m_renderer, size);
    anchored.push_back({label, {at[0], at[1], size[0], size[1]}});
  }
  std::ranges::sort(anchored, [](const Anchored& a, const Anchored& b) {
    return a.box.x != b.box.x ? a.box.x < b.box.x : a.box.y < b.box.y;
  });
  // A label pushed aside must not stand over another point: it would read as that point's label.
  const auto coversAnotherPoint = [&](const LabelBox& own, const LabelBox& pushed) {
    return std::ranges::any_of(anchored, [&](const Anchored& other) {
      return other.box.x > own.x && other.box.x <= pushed.x + pushed.width &&
             std::abs(other.box.y - own.y) < own.height;
    });
  };
  const auto coversAPlacedLabel = [](const LabelBox& box, const std::vector<LabelBox>& placed) {
    return std::ranges::any_of(placed, [&](const LabelBox& other) { return box.overlaps(other); });
  };
  // From the left, each label moves right past those that it would cover, unless that would put it
  // over the next point: every label begins at its own point or beside it, in the order of the
  // points.
  std::vector<LabelBox> placed;
  for (const auto& [label, own] : anchored) {
    LabelBox box = own;
    for (bool moved = true; moved;) {
      moved = false;
      for (const LabelBox& other : placed) {
        if (!box.overlaps(other)) continue;
        box.x = other.x + other.width + kLabelGap;
        moved = true;
      }
    }
    if (box.x != own.x && coversAnotherPoint(own, box)) {
      // Else at its own point, on the first free line above: a row of implants gets a staircase.
      box = own;
      while (coversAPlacedLabel(box, placed)) box.y += own.height + kLabelGap;
    }
    label->GetPositionCoordinate()->SetValue(box.x - own.x, box.y - own.y);
    placed.push_back(box);
  }
}

bool ViewLabelSet::removeLabel(const std::string& key) {
  const auto label = m_labels.extract(key);
  if (label) m_renderer->RemoveViewProp(label.mapped());
  return !label.empty();
}

void ViewLabelSet::setFontSize(int size) { m_style->SetFontSize(size); }

void ViewLabelSet::clear() {
  for (const auto& [key, label] : m_labels) m_renderer->RemoveViewProp(label);
  m_labels.clear();
}

void useFontResource(vtkTextProperty& style, const char* resourceName) {
  const QString file = getFontFile(resourceName);
  if (file.isEmpty()) return;
  style.SetFontFamily(VTK_FONT_FILE);
  style.SetFontFile(file.toUtf8().constData());
}

double screenScaleFactor(const QWidget* window) {
  if (!window) return devicePixelRatio();
  return (window->width() / 1920.0 + window->height() / 1080.0) * devicePixelRatio() / 2;
}

int labelFontSize(const QWidget* window) {
  const int scaled = 2 * static_cast<int>(std::ceil(kFullFontSize * screenScaleFactor(window)));
  return scaled < 12 ? kFullFontSize : std::min(scaled, kFullFontSize);
}
