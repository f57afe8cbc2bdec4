#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

class QDialog;
class QPoint;
class QWidget;

/// What the window of a partner's order shows, each as JSON text; an empty text makes no tab.
struct PartnerDataTabs {
  QByteArray caseInfo;
  /// The information of each object of the order, by the object's name.
  std::vector<std::pair<QString, QByteArray>> objects;
  QByteArray orderInfo;
  QByteArray modelElements;
  QByteArray orderFile;
  QByteArray all;
};

/// A window of tabs, one tree each: "caseInfo", the objects, "OrderInfo", "ModelElements", "3ox"
/// and "All". Not modal; deletes itself when closed.
QDialog* createPartnerDataDialog(const PartnerDataTabs& tabs, QWidget* parent);

/// A popup list of `names` at `at`, closing at the first row chosen. The row, or -1 when the user
/// clicked elsewhere or pressed Escape.
int choosePartnerObject(const std::vector<QString>& names, QWidget* parent, const QPoint& at);
