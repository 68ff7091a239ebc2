#include "ShotStates.h"

#include <QHBoxLayout>

#include "app/Appearance.h"
#include "app/ComponentGallery.h"

namespace spanwell::shots {

namespace {

// Every shared component twice: in the light palette, then in the dark one.
std::unique_ptr<QWidget> components() {
    auto sheet = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(sheet.get());
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        auto* gallery = new ComponentGallery(scheme);
        gallery->setFixedWidth(640);
        row->addWidget(gallery);
    }
    return sheet;
}

}  // namespace

const std::vector<ShotState>& shotStates() {
    static const std::vector<ShotState> states = {
        {"components", "every shared component, in the light and the dark palette", components},
    };
    return states;
}

}  // namespace spanwell::shots
