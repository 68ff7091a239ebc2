#pragma once

#include <QWidget>

class QVBoxLayout;

namespace spanwell {

// A rounded card: its children stacked top to bottom, `spacing` apart, inset
// by `padding` on every edge, at the leading edge of all the width offered.
// The height follows the content. Children are not clipped.
class Card : public QWidget {
    Q_OBJECT
public:
    Card(int padding, int spacing, QWidget* parent = nullptr);

    void addWidget(QWidget* child, int stretch = 0, Qt::Alignment alignment = {});
    void addLayout(QLayout* layout);
    QVBoxLayout* contentLayout() const { return layout_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
};

}  // namespace spanwell
