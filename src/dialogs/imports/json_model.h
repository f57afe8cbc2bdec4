#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonValue>
#include <map>
#include <memory>
#include <vector>

/// One entry of a JSON tree: a member by its name, an element by its index.
class QJsonModelNode {
 public:
  explicit QJsonModelNode(QJsonModelNode* parent = nullptr) : m_parent(parent) {}

  /// The subtree of `value`; an object's members by name, as Qt keeps them.
  static std::unique_ptr<QJsonModelNode> fromJsonValue(const QJsonValue& value,
                                                       QJsonModelNode* parent = nullptr);

  QJsonModelNode* childAt(int row) const;
  int childCount() const { return static_cast<int>(m_children.size()); }
  /// 0 without a parent.
  int indexInParent() const;
  QJsonModelNode* parentNode() const { return m_parent; }
  const QString& key() const { return m_key; }
  const QString& value() const { return m_value; }
  QJsonValue::Type type() const { return m_type; }

 private:
  QString m_key = "root";
  QString m_value;
  QJsonValue::Type m_type = QJsonValue::Null;
  std::vector<std::unique_ptr<QJsonModelNode>> m_children;
  QJsonModelNode* m_parent;
};

/// A read-only tree of a JSON text in two columns, key and value, with an icon for each entry's
/// type in the first.
class QJsonModel : public QAbstractItemModel {
 public:
  QJsonModel(QObject* parent, const char* header0, const char* header1);
  ~QJsonModel() override;

  /// Replaces the tree; false, keeping it, for text that is not JSON.
  bool loadJson(const QByteArray& json);
  void setIcon(QJsonValue::Type type, const QIcon& icon) { m_typeIcons[type] = icon; }
  /// The six icons of the program's JSON types.
  void setStandardIcons();

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& = {}) const override { return 2; }
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QJsonModelNode* nodeOf(const QModelIndex& index) const;

  std::unique_ptr<QJsonModelNode> m_rootNode;
  QJsonDocument m_document;
  QString m_headers[2];
  std::map<QJsonValue::Type, QIcon> m_typeIcons;
};
