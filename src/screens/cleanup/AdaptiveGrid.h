#pragma once

#include <QLayout>
#include <vector>

namespace spanwell {

// How many columns of at least `minimumWidth`, `spacing` apart, fit `width`
// (one at the least).
int adaptiveColumnCount(int width, int minimumWidth, int spacing);

// A grid of equal columns, as many as fit at `minimumWidth` each, filled row
// by row; each row as tall as its tallest item at the column's width. Its
// height follows its width.
class AdaptiveGridLayout : public QLayout {
    Q_OBJECT
public:
    AdaptiveGridLayout(int minimumWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    // Lays the items out in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    int minimumWidth_;
    int spacing_;
    std::vector<QLayoutItem*> items_;
};

}  // namespace spanwell
