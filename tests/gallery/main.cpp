#include "gallery/gallery_registry.h"
#include "root/app_states.h"
#include "root/app_wiring.h"
#include "widgets/styles.h"

#include <QApplication>

// Shows every shared control in its states, for anyone to look at the kit.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    AppStates states; // the shared state objects the sections read
    wireSubsystems(); // the services the dialogs call
    Styles::installFonts();
    QWidget *gallery = buildWidgetGallery();
    gallery->setWindowTitle(QStringLiteral("Brivana widget gallery"));
    gallery->resize(1280, 800);
    gallery->show();
    return app.exec();
}
