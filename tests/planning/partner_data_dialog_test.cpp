/*
 * Tests the window that shows a partner's order, from the JSON tree model behind its tabs up to
 * the dialog that a document keeps. ImportedOrder writes a small order with two box meshes to a
 * scratch folder and imports it, and the dialog tests work on the resulting document. They check
 * the tab titles and column widths, the exchange of two objects' meshes, and that the window
 * follows the case that is open.
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QHeaderView>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "dialogs/imports/json_model.h"
#include "dialogs/imports/partner_data_dialog.h"
#include "planning/case/case_session.h"
#include "planning/import/importers.h"
#include "planning/import/partner_data_view.h"
#include "planning/import/partner_order_import.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;

// Qt's model tester watches the model through every load below and aborts on the first broken rule
// of the item model contract, so the checks here need to cover just the contents.
TEST(PartnerDataDialog, JsonModelIsASoundTreeOfKeysValuesAndTypes) {
  QJsonModel model(nullptr, "Key", "Value");
  model.setIcon(QJsonValue::Double, QIcon(":/oxaJson/icons/doubleval.svg"));
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  ASSERT_TRUE(model.loadJson(R"({"z": [1, "a", null, true], "b": {"c": {}}})"));
  ASSERT_EQ(model.rowCount(), 2);
  // Members by name.
  EXPECT_EQ(model.index(0, 0).data().toString(), "b");
  const QModelIndex array = model.index(1, 0);
  ASSERT_EQ(model.rowCount(array), 4);
  // A JSON null shows as an empty text, and a boolean as its word.
  const char* values[] = {"1", "a", "", "true"};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(model.index(row, 0, array).data().toString(), QString::number(row));
    EXPECT_EQ(model.index(row, 1, array).data().toString(), values[row]);
  }
  // An icon was set for numbers alone: row 0 holds the number 1 and has it, row 1 holds the text
  // "a" and has none.
  EXPECT_FALSE(model.index(0, 0, array).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(model.index(1, 0, array).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(model.parent(model.index(0, 0, array)), array);
  // Children hang from column 0 alone, so the value cell of the same row reports none, although
  // the array has four.
  EXPECT_EQ(model.rowCount(model.index(1, 1)), 0);
  EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "");
  EXPECT_FALSE(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
  // A bad text keeps the tree.
  EXPECT_FALSE(model.loadJson("{bad"));
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_TRUE(model.loadJson("[]"));
  EXPECT_EQ(model.rowCount(), 0);
}

// Two elements, each with its own STL file. The import names the objects after displayName, which
// is how the tests find A and B.
constexpr char kOrder[] = R"(<O><OrderInfo><ThreeShapeOrderNo>7</ThreeShapeOrderNo></OrderInfo>
<ModelElements><ModelElement displayName="A"><ModelFileName>A.stl</ModelFileName></ModelElement>
<ModelElement displayName="B"><ModelFileName>B.stl</ModelFileName></ModelElement></ModelElements></O>)";

struct ImportedOrder {
  ImportedOrder() {
    writeBytes(folder / "order.3ox", kOrder);
    boxMesh({0, 0, 0}, {1, 1, 1}).writeBinaryStl(folder / "A.stl");
    boxMesh({0, 0, 0}, {2, 3, 4}).writeBinaryStl(folder / "B.stl");
    QStringList problems;
    EXPECT_TRUE(importPrentixOrder(viewed.doc, QString::fromStdString(folder.path()), problems));
  }
  oxaPolyData& object(const char* name) { return *viewed.session.model().findObjectByName(name); }

  ScratchFolder folder;
  ViewedDocument viewed;
};

TEST(PartnerDataDialog, ShowsTheOrderInTabs) {
  ImportedOrder order;
  std::unique_ptr<QDialog> dialog(
      createPartnerDataDialog(partnerDataTabs(order.viewed.doc), nullptr));
  auto* tabs = dialog->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  // OrderInfo and ModelElements are the two children of the order's root element, and A and B are
  // the imported objects.
  EXPECT_EQ(titles,
            (QStringList{"caseInfo", "A", "B", "OrderInfo", "ModelElements", "3ox", "All"}));

  // Keys and values in their large letters show whole, with no scrolling.
  dialog->show();
  ASSERT_TRUE(test::waitExposed(dialog.get()));
  // Tab 0 is caseInfo and tab 3 is OrderInfo. A page is laid out once it is current and events
  // have run, so its widths are measured after that.
  for (const int tab : {0, 3}) {
    tabs->setCurrentIndex(tab);
    QCoreApplication::processEvents();
    const auto* tree = static_cast<QTreeView*>(tabs->widget(tab));
    EXPECT_LE(tree->header()->length(), tree->viewport()->width()) << tab;
  }
}

TEST(PartnerDataDialog, ASecondExchangeUndoesTheFirst) {
  ImportedOrder order;
  oxaPolyData& a = order.object("A");
  oxaPolyData& b = order.object("B");
  // The meshes are compared by address, which shows that the objects trade the meshes themselves
  // and not copies of them.
  vtkPolyData* meshA = a.getMesh();
  vtkPolyData* meshB = b.getMesh();
  swapPartnerMeshes(order.viewed.doc, a, b);
  EXPECT_EQ(a.getMesh(), meshB);
  EXPECT_EQ(b.getMesh(), meshA);
  // The object keeps its name and identity; just its mesh has changed.
  EXPECT_EQ(&order.object("A"), &a);
  swapPartnerMeshes(order.viewed.doc, a, b);
  EXPECT_EQ(a.getMesh(), meshA);
  EXPECT_EQ(b.getMesh(), meshB);
}

// One window per case: opened again after another case was opened, it shows that case.
TEST(PartnerDataDialog, OpenedAgainAfterAnotherCaseShowsThatCase) {
  ImportedOrder order;
  // Asks the importers for the dialog on each call instead of keeping a pointer, because a reset
  // of the document takes the dialog away. With no dialog the list is empty.
  const auto tabTitles = [&] {
    QStringList titles;
    QDialog* dialog = order.viewed.doc.importers().partnerDataDialog();
    if (!dialog) return titles;
    auto* tabs = dialog->findChild<QTabWidget*>();
    for (int i = 0; tabs && i < tabs->count(); ++i) titles << tabs->tabText(i);
    return titles;
  };
  ASSERT_TRUE(showPrentixDataDialog(order.viewed.doc));
  EXPECT_TRUE(tabTitles().contains("A"));

  order.viewed.session.resetDocument();
  EXPECT_EQ(order.viewed.doc.importers().partnerDataDialog(), nullptr);
  ScratchFolder next;
  // The same order with its first element renamed: A.stl becomes C.stl, and the quoted "A" changes
  // the displayName. B stays in both orders, so A and C are what tell the two cases apart.
  writeBytes(next / "order.3ox",
             QByteArray(kOrder).replace("A.stl", "C.stl").replace("\"A\"", "\"C\"").toStdString());
  boxMesh({0, 0, 0}, {1, 1, 1}).writeBinaryStl(next / "C.stl");
  boxMesh({0, 0, 0}, {2, 3, 4}).writeBinaryStl(next / "B.stl");
  QStringList problems;
  ASSERT_TRUE(importPrentixOrder(order.viewed.doc, QString::fromStdString(next.path()), problems));
  ASSERT_TRUE(showPrentixDataDialog(order.viewed.doc));
  const QStringList titles = tabTitles();
  EXPECT_TRUE(titles.contains("C")) << titles.join(' ').toStdString();
  EXPECT_FALSE(titles.contains("A"));
}

}  // namespace
