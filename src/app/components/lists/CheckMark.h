#pragma once

#include <QAbstractButton>
#include <QRectF>

class QPainter;
class QPalette;

namespace spanwell {

// The side of the check boxes of every list.
inline constexpr int checkMarkSize = 14;

// A check box of the lists in `box`: a rounded square, filled with the
// accent colour and ticked when on, else an empty outline.
void paintCheckMark(QPainter& painter, const QRectF& box, bool on, const QPalette& palette);

// The check box of a row or card outside a table, drawn like the tables'
// ones. It shows what it is told; a click only reports itself (the row
// decides what it toggles, and tells the box again).
class TickBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TickBox(QWidget* parent = nullptr);
    // What the box shows (not a state of its own to toggle).
    void setOn(bool on);
    bool isOn() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // A click leaves the shown state alone.
    void nextCheckState() override {}
};

}  // namespace spanwell
