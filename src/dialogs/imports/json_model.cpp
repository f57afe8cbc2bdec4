/*
 * Turns a JSON text into a tree of nodes and serves it to Qt's views through the item model
 * interface. loadJson builds the whole tree at once; from then on an index carries a raw pointer
 * to its node, which nodeOf reads back. The invalid index stands for the root node, which gets no
 * index of its own, so the top rows of a view are the members or elements of the outermost value.
 */
#include "dialogs/imports/json_model.h"

#include <QJsonArray>
#include <QJsonObject>

// Builds the tree depth first: a child comes from a recursive call with this node as its parent
// and then gets its key and type from here. The text [5, {"a": true}] gives the rows "0" with the
// value 5 and "1" without a value, and below "1" the row "a" with the value true.
std::unique_ptr<QJsonModelNode> QJsonModelNode::fromJsonValue(const QJsonValue& value,
                                                              QJsonModelNode* parent) {
  auto node = std::make_unique<QJsonModelNode>(parent);
  const auto add = [&](const QString& key, const QJsonValue& child) {
    auto built = fromJsonValue(child, node.get());
    built->m_key = key;
    // An object or array does not set its own type in its own call, only a plain value does.
    // Without this line both would keep the default Null and show its icon.
    built->m_type = child.type();
    node->m_children.push_back(std::move(built));
  };
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    for (const QString& key : object.keys()) add(key, object.value(key));
  } else if (value.isArray()) {
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) add(QString::number(i), array.at(i));
  } else {
    node->m_value = value.toVariant().toString();
    node->m_type = value.type();
  }
  return node;
}

QJsonModelNode* QJsonModelNode::childAt(int row) const {
  return row >= 0 && row < childCount() ? m_children[row].get() : nullptr;
}

int QJsonModelNode::indexInParent() const {
  if (!m_parent) return 0;
  for (int row = 0; row < m_parent->childCount(); ++row) {
    if (m_parent->m_children[row].get() == this) return row;
  }
  return -1;
}

QJsonModel::QJsonModel(QObject* parent, const char* header0, const char* header1)
    : QAbstractItemModel(parent),
      m_rootNode(std::make_unique<QJsonModelNode>()),
      m_headers{QString::fromUtf8(header0), QString::fromUtf8(header1)} {}

QJsonModel::~QJsonModel() = default;

bool QJsonModel::loadJson(const QByteArray& json) {
  m_document = QJsonDocument::fromJson(json);
  // Tested before the reset begins, so a text that does not parse leaves the tree and the indexes
  // into it as they were.
  if (m_document.isNull()) return false;
  // The assignment below destroys the old nodes, to which existing indexes still point; the reset
  // tells the views to let go of them.
  beginResetModel();
  m_rootNode = QJsonModelNode::fromJsonValue(
      m_document.isArray() ? QJsonValue(m_document.array()) : QJsonValue(m_document.object()));
  endResetModel();
  return true;
}

void QJsonModel::setStandardIcons() {
  const std::pair<QJsonValue::Type, const char*> icons[] = {
      {QJsonValue::Null, ":/oxaJson/icons/null.svg"},
      {QJsonValue::Bool, ":/oxaJson/icons/bool.svg"},
      {QJsonValue::Double, ":/oxaJson/icons/doubleval.svg"},
      {QJsonValue::String, ":/oxaJson/icons/abc.svg"},
      {QJsonValue::Array, ":/oxaJson/icons/sq-bracket.svg"},
      {QJsonValue::Object, ":/oxaJson/icons/r-bracket.svg"}};
  for (const auto& [type, path] : icons) setIcon(type, QIcon(path));
}

QJsonModelNode* QJsonModel::nodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<QJsonModelNode*>(index.internalPointer()) : m_rootNode.get();
}

QModelIndex QJsonModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  QJsonModelNode* child = nodeOf(parent)->childAt(row);
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex QJsonModel::parent(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  QJsonModelNode* parent = nodeOf(index)->parentNode();
  // Rows at the top report no parent, the counterpart of nodeOf reading an invalid index as the
  // root.
  if (!parent || parent == m_rootNode.get()) return {};
  return createIndex(parent->indexInParent(), 0, parent);
}

int QJsonModel::rowCount(const QModelIndex& parent) const {
  // Only the first column has children, as Qt's tree views expect; parent() therefore builds its
  // indexes in column 0.
  if (parent.column() > 0) return 0;
  return nodeOf(parent)->childCount();
}

QVariant QJsonModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const QJsonModelNode* node = nodeOf(index);
  if (role == Qt::DisplayRole) {
    if (index.column() == 0) return node->key();
    if (index.column() == 1) return node->value();
  } else if (role == Qt::DecorationRole && index.column() == 0) {
    const auto found = m_typeIcons.find(node->type());
    return found == m_typeIcons.end() ? QIcon() : found->second;
  }
  return {};
}

QVariant QJsonModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 || section == 1 ? m_headers[section] : QString();
}
