#pragma once

#include "app/components/ToneLabel.h"

namespace spanwell {

// A small caption in capitals (caption 2, semibold, secondary, letters 0.4 apart).
class CaptionLabel : public ToneLabel {
    Q_OBJECT
public:
    explicit CaptionLabel(const QString& text, QWidget* parent = nullptr);
};

// The caption's text as shown: in capitals by the rules of the locale.
QString captionText(const QString& text);

}  // namespace spanwell
