#pragma once

#include "app/style/Appearance.h"
#include "app/components/ScreenScroll.h"

namespace spanwell {

// Every shared component with sample values, and the shell's own controls,
// as one column: what a person looks at to judge them together, in the
// screens' scroll container (the pictures of the "components" state), in one
// scheme.
class ComponentGallery : public ScreenScroll {
    Q_OBJECT
public:
    explicit ComponentGallery(ColorScheme scheme, QWidget* parent = nullptr);

    // Tall enough for every section, so that a picture shows them all.
    QSize sizeHint() const override;
};

}  // namespace spanwell
