#pragma once

#include <QStringList>
#include <QWidget>

namespace spanwell {

// A row of mutually exclusive choices drawn as one rounded control, the
// chosen segment raised. A click, or the arrow keys while it has focus,
// choose a segment and emit `activated`; setting the choice from code emits
// nothing.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QStringList labels, QWidget* parent = nullptr);

    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    int count() const { return static_cast<int>(labels_.size()); }
    const QStringList& labels() const { return labels_; }
    // The segment under a point of the control; -1 outside.
    int segmentAt(const QPoint& point) const;

    QSize sizeHint() const override;

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRectF segmentRect(int index) const;
    void choose(int index);

    QStringList labels_;
    int current_ = 0;
};

}  // namespace spanwell
