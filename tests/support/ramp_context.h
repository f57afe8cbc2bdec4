/*
 * One object plays context, user, settings, planning case and image, so a lookup that starts at
 * the context comes back to it at every step and ends at `getGreyValue`.
 */
#pragma once

#include <memory>

#include "catalogue/app_context.h"

namespace test {

/// A user who has the grey value shown, over an image whose grey value is the x coordinate.
struct RampContext final : zarn::IAppContext,
                           zarn::IUser,
                           zarn::IUserSettings,
                           zarn::IPlanningCase,
                           zarn::I3DImage,
                           std::enable_shared_from_this<RampContext> {
  // The object must be owned by a `shared_ptr`, or `shared_from_this` throws. The cast is needed
  // because the const getters return pointers to non-const.
  auto self() const { return std::const_pointer_cast<RampContext>(shared_from_this()); }
  std::vector<std::shared_ptr<zarn::IObjectPrinter>> getPrinters() const override { return {}; }
  std::shared_ptr<IPlanningCase> getPlanningCase() const override { return self(); }
  std::shared_ptr<IUser> getUser() const override { return self(); }
  std::shared_ptr<IUserSettings> getSettings() const override { return self(); }
  std::shared_ptr<I3DImage> getImage() const override { return self(); }
  std::shared_ptr<zarn::IObjectPrinter> getDefaultPrinter() const override { return {}; }
  bool isShowGreyValue() const override { return true; }
  void setShowGreyValue(bool) override {}
  // The point (12.5, 3, 7) gives 12.5.
  double getGreyValue(const std::array<double, 3>& point) const override { return point[0]; }
};

}  // namespace test
