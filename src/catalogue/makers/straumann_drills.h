#pragma once

#include <QString>
#include <memory>
#include <string>
#include <utility>

/// The translated name of Straumann's guided drill for these millimetres, of which only the whole
/// part counts once they are rounded to the micrometre, and its symbol as an HTML entity. Both are
/// empty where the maker has no drill.
std::pair<QString, QString> getStraumannDrillNameAndSymbol(double implantLength,
                                                           double sleeveDistance);

namespace zarn {

class IStraumannGuidedDrill {
 public:
  virtual ~IStraumannGuidedDrill() = default;
  virtual std::string getName() const = 0;
  virtual std::string getSymbol() const = 0;
  virtual void setName(std::string name) = 0;
  virtual void setSymbol(std::string symbol) = 0;
};

class StraumannGuidedDrill final : public IStraumannGuidedDrill {
 public:
  std::string getName() const override { return m_name; }
  std::string getSymbol() const override { return m_symbol; }
  void setName(std::string name) override { m_name = std::move(name); }
  void setSymbol(std::string symbol) override { m_symbol = std::move(symbol); }

 private:
  std::string m_name;
  std::string m_symbol;
};

class IStraumannDrillBuilder {
 public:
  virtual ~IStraumannDrillBuilder() = default;
  /// Never null: where the table has no drill, the texts are empty.
  virtual std::unique_ptr<IStraumannGuidedDrill> build() = 0;
  virtual void setImplantLength(int millimetres) = 0;
  virtual void setSleeveDistance(int millimetres) = 0;
};

class StraumannDrillBuilder : public IStraumannDrillBuilder {
 public:
  std::unique_ptr<IStraumannGuidedDrill> build() override;
  void setImplantLength(int millimetres) override { m_implantLength = millimetres; }
  void setSleeveDistance(int millimetres) override { m_sleeveDistance = millimetres; }

 protected:
  virtual void setDrillName(const std::string& name) { m_name = name; }

 private:
  void selectDrill();
  void setDrillSymbol(const std::string& symbol) { m_symbol = symbol; }
  std::unique_ptr<IStraumannGuidedDrill> createDrill() const;

  std::string m_name;
  std::string m_symbol;
  int m_implantLength = 0;
  int m_sleeveDistance = 0;
};

/// Builds drills under the given names in place of the English ones.
class StraumannDrillBuilderQtWrapper final : public StraumannDrillBuilder {
 public:
  StraumannDrillBuilderQtWrapper(QString shortName, QString mediumName, QString longName);

 private:
  void setDrillName(const std::string& name) override;

  QString m_shortName;
  QString m_mediumName;
  QString m_longName;
};

}  // namespace zarn
