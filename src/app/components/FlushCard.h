#pragma once

#include <QWidget>

class QVBoxLayout;

namespace spanwell {

// A rounded card whose children run to its edges (no padding, no spacing):
// headers, dividers and rows are cut at the rounded corners.
class FlushCard : public QWidget {
    Q_OBJECT
public:
    explicit FlushCard(QWidget* parent = nullptr);

    void addWidget(QWidget* child, int stretch = 0);
    // A hairline in the separator colour across the card.
    void addDivider();
    QVBoxLayout* contentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* layout_ = nullptr;
    QWidget* corners_ = nullptr;  // drawn over the children: masks the corners and strokes the border
};

// A horizontal hairline in the separator colour of its window's scheme.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace spanwell
