#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace spanwell {

// The scroll container of every scrolling screen: its sections stacked top to
// bottom 16 apart, inset 20 on every edge, across the full width; scrolls
// vertically when taller than the view.
class ScreenScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit ScreenScroll(QWidget* parent = nullptr);

    void addSection(QWidget* section);
    void addLayout(QLayout* layout);
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
    QVBoxLayout* layout_;
};

}  // namespace spanwell
