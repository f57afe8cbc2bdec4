/*
 * Turns the difference between two sets of settings into commands, flags first, then the numbers,
 * the clipping distance and the colours.
 */
#include "dialogs/views/volume_view_settings.h"

#include <cmath>

#include "support/commands/command_sink.h"

// Fields not named below, such as `view` or `calculating`, are ignored even where they differ.
void sendVolumeViewSettings(ICommandSink& commands, const VolumeViewSettings& present,
                            const VolumeViewSettings& wanted) {
  using enum oxaGuiCommand;
  using S = VolumeViewSettings;

  for (const auto& [id, flag] :
       {std::pair(VRMips, &S::hardSurface), std::pair(VRUseModel, &S::useModel),
        std::pair(VRAutoClipping, &S::autoClipping),
        std::pair(VRShowSurfInSliceViews, &S::surfaceInSlices)}) {
    if (present.*flag == wanted.*flag) continue;
    commands.runGuiCommand(id, wanted.*flag ? kCommandOn : kCommandOff);
  }
  for (const auto& [id, number] :
       {std::pair(VRReduction, &S::resolution), std::pair(VROpacity, &S::opacity),
        std::pair(VRBoneLevel, &S::boneLevel)}) {
    if (present.*number != wanted.*number) commands.executeCommand(id, wanted.*number);
  }
  if (present.clippingDistance != wanted.clippingDistance) {
    // Goes out in rounded tenths: 12.3 becomes 123.
    commands.executeCommand(VRAutoClippingDist, std::lround(10 * wanted.clippingDistance));
  }
  for (const auto& [id, member] : {std::pair(VRColorBackground, &S::background),
                                   std::pair(VRColorSurface, &S::surfaceColor)}) {
    const QColor& color = wanted.*member;
    // `rgb()` leaves alpha out, so a colour that differs in transparency alone sends nothing. The
    // text holds channels from 0 to 1; white is "1;1;1".
    if ((present.*member).rgb() == color.rgb()) continue;
    commands.executeCommand(
        id, kCommandToggle, {}, NoGuiCommand, true,
        QString("%1;%2;%3").arg(color.redF()).arg(color.greenF()).arg(color.blueF()));
  }
}
