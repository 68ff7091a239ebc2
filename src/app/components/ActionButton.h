#pragma once

#include <QPushButton>
#include <string>

namespace spanwell {

// A push button in one of the platform's three looks, painted by us so that
// it follows the window's scheme: prominent (filled with the accent colour,
// white label), bordered (the card fill with a hairline border) or plain (no
// chrome until hovered). An optional symbol stands before the label, tinted
// like it.
class ActionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Look { prominent, bordered, plain };

    ActionButton(const QString& text, Look look, std::string symbol = {}, QWidget* parent = nullptr);

    Look look() const { return look_; }
    // Room between the chrome's edges and the label (12 unless set).
    void setHorizontalPadding(int padding);
    // A button that removes something: its label in red while enabled.
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive_; }
    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor labelColor() const;

    Look look_;
    std::string symbol_;
    int padding_ = 12;
    bool destructive_ = false;
};

}  // namespace spanwell
