#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <optional>
#include <string_view>

class QVBoxLayout;

namespace spanwell {

class FlushCard;
class ToneLabel;

// An on/off switch: a capsule track, filled with the accent colour while on,
// and a round knob at the end of its state. Space and a click toggle it.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A switch with a title and a one-line explanation under it (caption,
// secondary), the switch at the trailing edge. The title names the switch
// for assistive technology.
class SettingToggle : public QWidget {
    Q_OBJECT
public:
    SettingToggle(const QString& title, const QString& note, QWidget* parent = nullptr);

    SwitchButton* button() const { return switch_; }
    ToneLabel* titleLabel() const { return title_; }
    ToneLabel* noteLabel() const { return note_; }
    // The state shown, set without emitting `toggled`.
    void setShownState(bool on);

signals:
    // The person switched it.
    void toggled(bool on);

private:
    SwitchButton* switch_;
    ToneLabel* title_;
    ToneLabel* note_;
};

// A row of a form: the label at the leading edge, the control at the trailing edge.
class FormRow : public QWidget {
    Q_OBJECT
public:
    FormRow(const QString& label, QWidget* control, QWidget* parent = nullptr);
    ToneLabel* label() const { return label_; }

private:
    ToneLabel* label_;
};

// One section of a grouped form: an optional header above a rounded card
// whose rows are divided by hairlines, and an optional footer below it.
class FormSection : public QWidget {
    Q_OBJECT
public:
    explicit FormSection(const std::optional<QString>& header = std::nullopt,
                         const std::optional<QString>& footer = std::nullopt, QWidget* parent = nullptr);

    // Adds a row (a FormRow, a SettingToggle or any widget), with its padding.
    void addRow(QWidget* row);
    // Shows or hides a row added before, with the hairline above it.
    void setRowVisible(QWidget* row, bool visible);

    ToneLabel* headerLabel() const { return header_; }  // null without header
    ToneLabel* footerLabel() const { return footer_; }  // null without footer

private:
    FlushCard* card_;
    ToneLabel* header_ = nullptr;
    ToneLabel* footer_ = nullptr;
};

// A scrolling column of form sections, 20 apart, for a settings tab.
class FormPage : public QWidget {
    Q_OBJECT
public:
    explicit FormPage(QWidget* parent = nullptr);
    void addSection(FormSection* section);

private:
    QVBoxLayout* column_;
};

}  // namespace spanwell
