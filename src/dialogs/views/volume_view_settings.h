#pragma once

#include <QColor>

class ICommandSink;

/// How the 3-D view shows the bone.
enum class BoneView { Volume = 1, Hidden, Surface };

inline constexpr QColor kDefaultBackground{100, 149, 237};
inline constexpr QColor kDefaultBoneColor{217, 205, 191};

/// All that the dialog of the 3-D view shows.
struct VolumeViewSettings {
  BoneView view = BoneView::Volume;
  int boneLevel = 800;
  int lowestBoneLevel = -1000;
  int highestBoneLevel = 4000;
  int opacity = 100;
  int resolution = 50;
  int maxResolution = 100;
  bool hardSurface = true;

  bool canClip = false;
  bool autoClipping = false;
  double clippingDistance = 10;
  bool hasModel = false;
  bool useModel = false;

  bool calculating = false;
  bool hasSurface = false;
  bool surfaceInSlices = false;
  QColor surfaceColor = kDefaultBoneColor;
  QColor background = kDefaultBackground;
  /// Only a volume that is no case yet may be mirrored.
  bool canFlip = false;
};

/// Gives the command for each setting in which `wanted` differs from `present`.
void sendVolumeViewSettings(ICommandSink& commands, const VolumeViewSettings& present,
                            const VolumeViewSettings& wanted);
