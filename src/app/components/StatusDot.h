#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace spanwell {

// The small round status light: a dot in one colour that pulses (fades out
// and back) for as long as it is shown, while animations are on.
class StatusDot : public QWidget {
    Q_OBJECT
public:
    explicit StatusDot(int diameter, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return color_; }
    bool isPulsing() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int diameter_;
    QColor color_;
    qreal opacity_ = 1.0;
    QVariantAnimation* pulse_;
};

}  // namespace spanwell
