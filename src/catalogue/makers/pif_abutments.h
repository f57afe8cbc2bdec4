#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace GI {

/// Which abutments the maker Pif allows on each of its implants; its Tandel kit allows fewer.
class PifAbutments {
 public:
  /// From the resources. A list that is missing or malformed allows nothing.
  PifAbutments();
  /// Each list is a JSON array of objects that map an implant's order code to those of abutments.
  PifAbutments(const QByteArray& general, const QByteArray& forTandelKit);

  QStringList getAbutmentsForKit(const QString& orderCode, int kit) const;

 private:
  using Lists = std::map<QString, QStringList>;

  static Lists parse(const QByteArray& json);
  static QStringList getAbutments(const Lists& lists, const QString& orderCode);

  Lists m_general;
  Lists m_forTandelKit;
};

}  // namespace GI
