#pragma once

#include <QWidget>

namespace spanwell {

class ToneLabel;

// The bar below a list: one explanation of what the list shows, shown as
// given, wrapping onto further lines (the bar grows) when it is long.
class FootnoteBar : public QWidget {
    Q_OBJECT
public:
    explicit FootnoteBar(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    ToneLabel* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToneLabel* label_;
};

}  // namespace spanwell
