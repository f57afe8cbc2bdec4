#pragma once

#include <QStringList>
#include <utility>
#include <vector>

class oxaImplant;

/// The name under which the kit `kit` of `implant` is offered and shown: the catalogue's, but for
/// the kit whose sleeves are named by their description.
QString surgicalKitCaption(const oxaImplant& implant, int kit);

/// The kits from which the user chooses for one implant. Numbers are unique; names need not be.
class SurgicalKitList {
 public:
  using Entry = std::pair<int, QString>;

  SurgicalKitList() = default;
  /// The kits with rules of their own that suit the implant, by number, then the catalogue's.
  explicit SurgicalKitList(const oxaImplant& implant);

  /// A number that is listed already keeps its name.
  void add(int kit, const QString& name);

  const std::vector<Entry>& entries() const { return m_entries; }
  QStringList names() const;
  /// Empty for a kit that is not listed.
  QString nameOf(int kit) const;
  /// The first of that name, however it is spaced; `NoKit` if there is none.
  int numberOf(const QString& name) const;

 private:
  std::vector<Entry> m_entries;
};
