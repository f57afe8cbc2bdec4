#pragma once

#include <array>
#include <optional>

/// The numbers are stored in notes and sent to a remote partner. `Panorama` is the coronal view
/// while it shows the curved slice.
enum class ViewType { Axial, Coronal, Sagittal, Volume, Panorama, Unassigned };

/// The colour of a view's frame and of its slice line in the other views.
constexpr std::optional<std::array<double, 3>> getViewColor(ViewType type) {
  switch (type) {
    case ViewType::Axial:
      return {{0.4431, 0.7373, 0.3412}};
    case ViewType::Coronal:
    case ViewType::Panorama:
      return {{0.2, 0.6549, 0.7608}};
    case ViewType::Sagittal:
      return {{0.9451, 0.3569, 0.251}};
    case ViewType::Volume:
      return {{0.6, 0.6, 0.6}};
    default:
      return std::nullopt;
  }
}
