#pragma once

#include <QLayout>
#include <QWidget>
#include <optional>

namespace spanwell {

// How an adaptive grid splits a width: as many equal columns as fit at
// their smallest width, `spacing` apart (at least one); each as wide as the
// width allows, up to the largest width when there is one; the columns
// centred in the width.
struct GridColumns {
    int count = 1;
    int width = 0;
    int left = 0;  // where the first column begins
    friend bool operator==(const GridColumns&, const GridColumns&) = default;
};
GridColumns gridColumns(int width, int minimum, std::optional<int> maximum, int spacing);

// The layout of an adaptive grid: its items row by row in the columns that
// fit, each row as tall as its tallest item, which every item of the row
// takes; rows `rowSpacing` apart. Its height follows the width.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimum, std::optional<int> maximum, int spacing, int rowSpacing,
                       QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The columns for the layout's current width.
    GridColumns columns() const;

private:
    // Lays the items out in `rect` (only measures when `apply` is false); returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int minimum_;
    std::optional<int> maximum_;
    int spacing_;
    int rowSpacing_;
};

// A widget holding an adaptive grid (the platform's adaptive lazy grid).
class AdaptiveGrid : public QWidget {
    Q_OBJECT
public:
    AdaptiveGrid(int minimum, std::optional<int> maximum, int spacing, int rowSpacing, QWidget* parent = nullptr);

    void addWidget(QWidget* item);
    AdaptiveGridLayout* gridLayout() const { return layout_; }

private:
    AdaptiveGridLayout* layout_;
};

}  // namespace spanwell
