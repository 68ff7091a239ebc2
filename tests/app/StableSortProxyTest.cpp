/*
 * Checks that StableSortProxy orders rows by the value each row stores under sortValueRole, not by
 * display text, and keeps rows with equal values in source order in both directions. rowsOf builds
 * a one-column model; sortedNames sorts it through a fresh proxy watched by
 * QAbstractItemModelTester and reads the display names back in proxy order. Numbers sort by value,
 * texts by collation with embedded numbers compared by value, and a row with no value goes last in
 * either order.
 */
#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QTest>

#include "app/TestRegistry.h"
#include "app/components/lists/StableSortProxy.h"

using namespace spanwell;

namespace {

// One column of rows named by their display text, each with the given sort value.
std::unique_ptr<QStandardItemModel> rowsOf(const std::vector<std::pair<QString, QVariant>>& rows) {
    auto model = std::make_unique<QStandardItemModel>(0, 1);
    for (const auto& [name, value] : rows) {
        auto* item = new QStandardItem(name);
        // The display text only names the row, while the sort key is kept apart under
        // sortValueRole, so the expectations list names.
        item->setData(value, sortValueRole);
        model->appendRow(item);
    }
    return model;
}

QStringList sortedNames(const std::vector<std::pair<QString, QVariant>>& rows, Qt::SortOrder order) {
    auto model = rowsOf(rows);
    StableSortProxy proxy;
    proxy.setSourceModel(model.get());
    // The tester checks the proxy's structure and signals while it sorts, and reports any breach
    // as a QtTest failure.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.sort(0, order);
    QStringList names;
    for (int row = 0; row < proxy.rowCount(); ++row) names << proxy.index(row, 0).data().toString();
    return names;
}

}  // namespace

class StableSortProxyTest : public QObject {
    Q_OBJECT
private slots:
    void sortsByTheRawValueAndKeepsTiesInTheSourceOrder() {
        using Rows = std::vector<std::pair<QString, QVariant>>;
        const struct {
            const char* name;
            Rows rows;
            Qt::SortOrder order;
            QStringList expected;
        } cases[] = {
            {"numbers by value, not as text, largest first",
             Rows{{"a", qlonglong(9)}, {"b", qlonglong(10'000'000'000)}, {"c", qlonglong(100)}}, Qt::DescendingOrder,
             {"b", "c", "a"}},
            {"equal sizes keep the store's order, descending",
             Rows{{"a", qlonglong(5)}, {"b", qlonglong(7)}, {"c", qlonglong(5)}, {"d", qlonglong(5)}},
             Qt::DescendingOrder, {"b", "a", "c", "d"}},
            {"equal sizes keep the store's order, ascending",
             Rows{{"a", qlonglong(5)}, {"b", qlonglong(7)}, {"c", qlonglong(5)}, {"d", qlonglong(5)}},
             Qt::AscendingOrder, {"a", "c", "d", "b"}},
            {"dates as seconds, chronologically",
             Rows{{"new", 1.7e9}, {"old", 1.2e9}, {"mid", 1.5e9}}, Qt::AscendingOrder, {"old", "mid", "new"}},
            {"never opened (999 months) after every opened one",
             Rows{{"never", qlonglong(999)}, {"recent", qlonglong(1)}, {"old", qlonglong(40)}}, Qt::AscendingOrder,
             {"recent", "old", "never"}},
            {"texts by collation: case and accents do not split the alphabet",
             Rows{{"z", QString("zebra")}, {"E", QString("\u00C9clair")}, {"a", QString("apple")},
                  {"B", QString("Banana")}},
             Qt::AscendingOrder, {"a", "B", "E", "z"}},
            {"numbers within texts by value", Rows{{"10", QString("clip-10")}, {"9", QString("clip-9")}},
             Qt::AscendingOrder, {"9", "10"}},
            {"a missing value last, ascending", Rows{{"none", QVariant()}, {"b", qlonglong(2)}, {"a", qlonglong(1)}},
             Qt::AscendingOrder, {"a", "b", "none"}},
            {"a missing value last, descending",
             Rows{{"none", QVariant()}, {"a", qlonglong(1)}, {"b", qlonglong(2)}}, Qt::DescendingOrder,
             {"b", "a", "none"}},
        };
        // The text cases expect English (US) collation, so the default locale is fixed before any
        // proxy is built.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // With ties, descending gives b (7) first, then a, c and d in source order, not reversed.
        for (const auto& c : cases) QVERIFY2(sortedNames(c.rows, c.order) == c.expected, c.name);
    }
};

SPANWELL_UI_TEST(StableSortProxyTest)
#include "StableSortProxyTest.moc"
