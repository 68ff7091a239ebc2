#pragma once

#include <QWidget>
#include <functional>

namespace spanwell {

class ActionButton;
class ToneLabel;

// The bar above a list: the screen's own control on the leading side, then
// the summary of what is ticked and one prominent button that hands the
// ticked items on. It keeps nothing of its own: the screen sets its texts
// from the store's values on every refresh. Texts are shown as given (no
// lookup, no markup, no mnemonics).
class SelectionBar : public QWidget {
    Q_OBJECT
public:
    // `action` runs when the button is pressed (never while it is disabled).
    SelectionBar(QWidget* leading, std::function<void()> action, QWidget* parent = nullptr);

    void setState(const QString& summary, const QString& actionTitle, bool isEnabled);

    QString summary() const;
    QString actionTitle() const;
    QWidget* leading() const { return leading_; }
    ToneLabel* summaryLabel() const { return summary_; }
    ActionButton* actionButton() const { return button_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* leading_;
    ToneLabel* summary_;
    ActionButton* button_;
    QString actionTitle_;
};

}  // namespace spanwell
