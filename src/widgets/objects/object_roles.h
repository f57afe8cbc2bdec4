#pragma once

#include <algorithm>
#include <initializer_list>

#include "widgets/widget_host.h"

// How the mouse treats each kind of object.

constexpr bool isAnyOf(ObjectRole role, std::initializer_list<ObjectRole> roles) {
  return std::ranges::find(roles, role) != roles.end();
}

/// These are not dragged by a press within their outline.
constexpr bool isGrabbedByContourOnly(ObjectRole role) {
  using enum ObjectRole;
  return isAnyOf(role, {Brick, CheckSurface, Template, Reference, UserMesh, VCSurface});
}

/// These cover much of a view, so they light up on their contour only, and only if they can move.
constexpr bool isHoveredByContourOnly(ObjectRole role) {
  using enum ObjectRole;
  return isGrabbedByContourOnly(role) || isAnyOf(role, {Model, Waxup});
}

constexpr bool isMovableInPanorama(ObjectRole role) {
  using enum ObjectRole;
  return isAnyOf(role, {Other, Implant, UserMesh, NoteMarker, DesignVolume, Abutment});
}

constexpr bool hasRings(ObjectRole role) {
  using enum ObjectRole;
  return !isAnyOf(role, {Abutment, NoteMarker, DesignVolume});
}

constexpr bool hasFaintRings(ObjectRole role) {
  using enum ObjectRole;
  return isAnyOf(role, {Brick, Model, Waxup, CheckSurface});
}

/// Where the user's settings ask for it.
constexpr bool turnsAboutWindowCenter(ObjectRole role) {
  using enum ObjectRole;
  return isAnyOf(role, {UserMesh, Model, Waxup, VCSurface});
}
