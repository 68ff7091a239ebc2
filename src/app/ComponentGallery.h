#pragma once

#include <QWidget>

#include "app/Appearance.h"

namespace spanwell {

// Every shared component with sample values, as one column: what a person
// looks at to judge them together (in the stand-in main window and in the
// pictures of the "components" state), in one scheme.
class ComponentGallery : public QWidget {
    Q_OBJECT
public:
    explicit ComponentGallery(ColorScheme scheme, QWidget* parent = nullptr);
};

}  // namespace spanwell
