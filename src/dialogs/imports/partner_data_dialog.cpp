/*
 * Builds a window of tabs that show JSON texts as trees, and a small popup for picking a name from
 * a list. createPartnerDataDialog passes each text to addTree, measures the finished trees to find
 * the window's width, and returns the window without showing it. choosePartnerObject runs its
 * popup itself and returns only once that has closed.
 */
#include "dialogs/imports/partner_data_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/imports/json_model.h"

namespace {

void addTree(QTabWidget& tabs, const QString& title, const QByteArray& json, const char* header0,
             const char* header1, bool large = true) {
  if (json.isEmpty()) return;
  auto* tree = new QTreeView(&tabs);
  // setModel does not make the view own its model, so the tree is given as the parent and the two
  // are deleted together.
  auto* model = new QJsonModel(tree, header0, header1);
  model->setStandardIcons();
  model->loadJson(json);
  tree->setModel(model);
  if (large) {
    tree->setStyleSheet("QTreeView {font-size:16pt;}");
    // The sheet's font comes only when the tree is shown; the columns are measured before.
    QFont font = tree->font();
    font.setPointSize(16);
    tree->setFont(font);
  }
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree->expandToDepth(0);
  tabs.addTab(tree, title);
}

}  // namespace

QDialog* createPartnerDataDialog(const PartnerDataTabs& content, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  dialog->setMinimumSize(400, 600);
  dialog->setWindowTitle(QCoreApplication::translate("Prentix", "Prentix Attributes"));
  auto* layout = new QVBoxLayout(dialog);
  auto* tabs = new QTabWidget(dialog);
  layout->addWidget(tabs);
  addTree(*tabs, "caseInfo", content.caseInfo, "caseInfo-Attributes", "caseInfo-Values");
  for (const auto& [name, json] : content.objects) {
    addTree(*tabs, name.isEmpty() ? QString("Object") : name, json, "Key", "Attribute");
  }
  addTree(*tabs, "OrderInfo", content.orderInfo, "OrderInfo", "OrderInfo-Values");
  addTree(*tabs, "ModelElements", content.modelElements, "ModelElements", "ModelElements-Values");
  addTree(*tabs, "3ox", content.orderFile, "3ox-Attributes", "3ox-Values");
  addTree(*tabs, "All", content.all, "All-Attributes", "All-Values", false);
  // Wide enough for the widest tab's keys and values, within the screen.
  int width = 0;
  for (int i = 0; i < tabs->count(); ++i) {
    // The pages are trees, as addTree alone adds them. The cast goes to the base class because
    // QTreeView declares sizeHintForColumn protected, while QAbstractItemView has it public.
    const auto* tree = static_cast<const QAbstractItemView*>(tabs->widget(i));
    width = std::max(width, tree->sizeHintForColumn(0) + tree->sizeHintForColumn(1));
  }
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  // The lower limit of 400 keeps the range for clamp valid on a narrow screen as well. On a screen
  // 1920 wide the limit is 1440: columns of 900 together give a window of 980, columns of 1500 one
  // of 1440.
  const int widest = std::max(400, screen->availableGeometry().width() * 3 / 4);
  dialog->resize(std::clamp(width + 80, 400, widest), 600);
  return dialog;
}

int choosePartnerObject(const std::vector<QString>& names, QWidget* parent, const QPoint& at) {
  QDialog popup(parent, Qt::Popup | Qt::FramelessWindowHint);
  auto* layout = new QHBoxLayout(&popup);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new QListWidget(&popup);
  for (const QString& name : names) list->addItem(name);
  list->setCurrentRow(-1);
  layout->addWidget(list);
  int chosen = -1;
  const auto take = [&] {
    chosen = list->currentRow();
    popup.accept();
  };
  // One pick can raise either signal or both, by mouse or by keys; a second run of `take` stores
  // the same row again.
  QObject::connect(list, &QListWidget::itemActivated, &popup, take);
  QObject::connect(list, &QListWidget::currentRowChanged, &popup, take);
  popup.move(at);
  popup.exec();
  return chosen;
}
