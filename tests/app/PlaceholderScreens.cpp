/*
 * Builds a screen table for shell tests in which every case of Screen gets a factory returning a
 * new empty widget named "placeholder-" plus that screen's raw value.
 */
#include "app/PlaceholderScreens.h"

#include <QWidget>

#include "model/RawValueEnum.h"

namespace spanwell::testing {

namespace {

QWidget* namedView(const QString& name) {
    auto* view = new QWidget;
    view->setObjectName(name);
    return view;
}

}  // namespace

ScreenTable placeholderScreens() {
    ScreenTable table;
    for (const Screen screen : allCases<Screen>()) {
        const QString name = QStringLiteral("placeholder-") + QString::fromStdString(std::string(rawValue(screen)));
        table.set(screen, [name](const ViewContext&) { return namedView(name); });
    }
    return table;
}

}  // namespace spanwell::testing
