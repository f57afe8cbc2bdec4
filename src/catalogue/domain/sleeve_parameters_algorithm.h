#pragma once

#include <map>
#include <string>
#include <vector>

#include "catalogue/domain/factory.h"
#include "catalogue/domain/records.h"

namespace zarn {

/// What the catalogue allows for one implant and sleeve, seen from one current sleeve distance.
class ISleeveParametersAlgorithm {
 public:
  virtual ~ISleeveParametersAlgorithm() = default;

  virtual bool canIncreaseDistance() const = 0;
  virtual bool canDecreaseDistance() const = 0;
  /// The allowed distance one step up; the largest one at the end of the table.
  virtual double getMaxDistance() const = 0;
  /// The allowed distance one step down; the smallest one at the start of the table.
  virtual double getMinDistance() const = 0;
  /// The first allowed distance that is not below the current one, or else the largest.
  virtual double getTableDistance() const = 0;
  /// The tabulated length, or else implant + current distance + sleeve + offset.
  virtual double getDrillLength() const = 0;
  virtual double getDrillOffset() const = 0;
  /// Implant, sleeve, offset, current distance and drill length, as in "10 + 5 (+1) + 4 = 20".
  virtual std::string getDrillLengthFormula() const = 0;
};

class SleeveParametersAlgorithm final : public ISleeveParametersAlgorithm {
 public:
  /// A row allows its minimum and every tenth of a millimetre from there to below its maximum.
  /// Where rows overlap, the first holds.
  SleeveParametersAlgorithm(const std::vector<ImplantSleeveRow>& rows, double distance,
                            double implantLength, double sleeveLength);

  bool canIncreaseDistance() const override;
  bool canDecreaseDistance() const override;
  double getMaxDistance() const override;
  double getMinDistance() const override;
  double getTableDistance() const override;
  double getDrillLength() const override;
  double getDrillOffset() const override;
  std::string getDrillLengthFormula() const override;

 private:
  /// Distances closer than a micrometre are the same.
  struct Before {
    bool operator()(double a, double b) const;
  };
  struct Drill {
    double increment = 0;
    double length = 0;
  };
  using Table = std::map<double, Drill, Before>;

  Table::const_iterator currentEntry() const;

  double m_distance;
  double m_implantLength;
  double m_sleeveLength;
  Table m_table;  ///< Never empty.
};

/// Takes the rows, the current distance, the implant's length and the sleeve's length.
using ISleeveParametersAlgorithmFactory =
    IFactory<ISleeveParametersAlgorithm, const std::vector<ImplantSleeveRow>&, double, double,
             double>;
using SleeveParametersAlgorithmFactory =
    Factory<SleeveParametersAlgorithm, ISleeveParametersAlgorithmFactory>;

}  // namespace zarn
