#pragma once

#include <QColor>
#include <QWidget>

namespace spanwell {

// A still round dot in one colour, `diameter` across: the marker beside a
// figure or an event.
class ColorDot : public QWidget {
public:
    explicit ColorDot(int diameter, QWidget* parent = nullptr);
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

}  // namespace spanwell
