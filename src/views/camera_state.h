#pragma once

#include <string>
#include <string_view>
#include <vector>

class CTarveluneView;
class ViewGroup;

/// A view's camera as a text, for notes and for a remote partner. It begins with "setCamera=" and
/// ends with a NUL character.
std::string getCameraState(const CTarveluneView& view);

/// Sets the camera of the view that the text names, and renders. False for a text that is too short
/// or names no view.
bool applyCameraState(ViewGroup& views, std::string_view text);

/// The pieces between the semicolons, but for the empty ones.
std::vector<std::string> parseCameraFields(std::string_view text);
