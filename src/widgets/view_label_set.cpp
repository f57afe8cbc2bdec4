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
#include <cmath>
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
};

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

void ViewLabelSet::setLabelAtPixel(int x, int y, const std::string& key, const QString& text) {
  double size[2] = {};
  vtkTextActor* label = labelInDisplay(key, text, size);
  if (!label) return;
  const int* window = m_renderer->GetSize();
  const int width = static_cast<int>(size[0]), height = static_cast<int>(size[1]);
  // Below the pointer, as a tooltip stands, or above the point where the view ends: never over the
  // point that the click takes, nor a marker that it sets there.
  int bottom = y - kBelowPointer - height;
  if (bottom < 0) bottom = std::min(y + kAbovePoint, std::max(window[1] - height, 0));
  label->SetDisplayPosition(std::clamp(x, 0, std::max(window[0] - width, 0)), bottom);
}

void ViewLabelSet::setLabelBeside(const CBox<double, 2>& clearOf, int y, const std::string& key,
                                  const QString& text) {
  double size[2] = {};
  vtkTextActor* label = labelInDisplay(key, text, size);
  if (!label) return;
  const int* window = m_renderer->GetSize();
  double x = clearOf.max[0] + kBesideGap;
  const double onTheLeft = clearOf.min[0] - kBesideGap - size[0];
  if (x + size[0] > window[0] && onTheLeft >= 0) x = onTheLeft;
  x = std::clamp(x, 0.0, std::max(window[0] - size[0], 0.0));
  const double bottom = std::clamp(y - size[1] / 2, 0.0, std::max(window[1] - size[1], 0.0));
  label->SetDisplayPosition(static_cast<int>(std::lround(x)),
                            static_cast<int>(std::lround(bottom)));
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
