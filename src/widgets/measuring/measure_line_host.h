#pragma once

/// What the measuring line needs of its view beyond `IWidgetView`.
class IMeasureLineHost {
 public:
  virtual bool snapsToContours() const = 0;
  virtual void showMeasuredLength(double millimetres) = 0;

 protected:
  ~IMeasureLineHost() = default;
};
