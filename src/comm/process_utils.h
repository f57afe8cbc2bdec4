#pragma once

#include <QStringList>

namespace zarn {

/// Starts this program again, detached, with the same arguments. This process goes on.
class IProcessUtils {
 public:
  virtual ~IProcessUtils() = default;
  virtual void restartWithArguments(const QStringList& extraArguments) = 0;
  virtual void restart() = 0;
};

class ProcessUtils final : public IProcessUtils {
 public:
  void restartWithArguments(const QStringList& extraArguments) override;
  void restart() override { restartWithArguments({}); }
};

}  // namespace zarn
