/*
 * Starts the Qt application, styles it, and shows one main window whose central widget is a
 * ComponentGallery built in the current colour scheme.
 */
#include <QApplication>
#include <QMainWindow>

#include "app/AppearanceManager.h"
#include "app/ComponentGallery.h"
#include "app/Icons.h"
#include "app/TerminationSignals.h"
#include "app/desktop/DesktopServices.h"

using namespace spanwell;

// The desktop application. Until the shell over the store is in place, the
// main window shows the shared components.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Spanwell"));
    QApplication::setDesktopFileName(QStringLiteral("spanwell"));
    QApplication::setWindowIcon(applicationIcon());
    // Taken before installStyle runs, so that AppearanceManager receives the palette as it was
    // before the style was installed.
    QPalette platformPalette = QApplication::palette();
    installStyle(app);
    installIconTheme();
    quitOnTerminationSignals();

    DesktopServices services = DesktopServices::forSession();
    AppearanceManager appearance(services.colorScheme.get(), platformPalette);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Spanwell"));
    window.resize(1380, 840);
    window.setMinimumSize(1020, 660);
    // Each scheme change builds a new gallery. setCentralWidget deletes the previous one, so
    // galleries do not pile up.
    auto showGallery = [&window](ColorScheme scheme) {
        window.setCentralWidget(new ComponentGallery(scheme));
    };
    showGallery(appearance.scheme());
    QObject::connect(&appearance, &AppearanceManager::schemeChanged, &window, showGallery);
    appearance.addWindow(&window);
    window.show();
    return QApplication::exec();
}
