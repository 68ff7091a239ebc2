#pragma once

#include <QWidget>
#include <string>

class QVBoxLayout;
class QHBoxLayout;
class QLabel;

namespace spanwell {

class ToneLabel;

// What an empty or not-yet-available view shows, centred on the window
// background: a large quiet symbol, a title, a description and, optionally,
// buttons below.
class UnavailableView : public QWidget {
    Q_OBJECT
public:
    UnavailableView(std::string symbol, const QString& title, const QString& description, QWidget* parent = nullptr);

    // A button (or any control) in the row under the description.
    void addAction(QWidget* action);
    // Replaces the description by a widget of the caller (several lines, styles of its own).
    void setDescriptionWidget(QWidget* description);

    QString title() const;
    QString description() const;
    const std::string& symbol() const { return symbol_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintSymbol();

    std::string symbol_;
    QLabel* icon_;
    ToneLabel* title_;
    ToneLabel* description_;
    QVBoxLayout* column_;
    QHBoxLayout* actions_ = nullptr;
};

}  // namespace spanwell
