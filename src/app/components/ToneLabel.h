#pragma once

#include <QLabel>
#include <optional>

#include "app/style/Typography.h"

namespace spanwell {

// The foreground levels of text: primary, secondary (captions, readouts),
// tertiary (the quietest notes).
enum class Tone { primary, secondary, tertiary };

// A label in one style of the type scale whose colour follows the palette of
// its window (light or dark) by tone, unless a tint is given. With an elide
// mode it stays on one line and cuts what does not fit.
class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, TextStyle style, Tone tone = Tone::primary, QWidget* parent = nullptr);

    void setTone(Tone tone);
    void setTint(std::optional<QColor> tint);
    void setElideMode(Qt::TextElideMode mode);
    Tone tone() const { return tone_; }
    // The colour the text is drawn in now.
    QColor textColor() const;

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();

    Tone tone_;
    std::optional<QColor> tint_;
    Qt::TextElideMode elide_ = Qt::ElideNone;
};

// The colour of a tone in the scheme of `palette`.
QColor toneColor(Tone tone, const QPalette& palette);

}  // namespace spanwell
