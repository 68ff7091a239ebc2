#pragma once

#include <QColor>
#include <QSizeF>
#include <QWidget>

namespace spanwell {

// A tinted capsule label: the text in the tint, over the tint at 16 % opacity.
class Pill : public QWidget {
    Q_OBJECT
public:
    Pill(const QString& text, const QColor& tint, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor tint_;
};

// The capsule's fill for a tint.
QColor pillFill(const QColor& tint);
// The capsule's size around a text of `textSize`: 7 at each side, 2.5 above and below.
QSizeF pillSize(const QSizeF& textSize);

}  // namespace spanwell
