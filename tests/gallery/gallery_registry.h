#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class OverlayDialog;

// Sections of the test-only widget gallery. Each file in tests/gallery/
// registers its sections at load time:
//   static const bool reg = GalleryRegistry::add("Buttons", [] { return new QWidget; });
struct GallerySection {
    QString title;
    std::function<QWidget *()> build;
};

class GalleryRegistry {
public:
    static bool add(const QString &title, std::function<QWidget *()> build);
    static QList<GallerySection> sections(); // sorted by title
};

// A tab widget with one tab per section.
QWidget *buildWidgetGallery();

// A picture of a dialog's card as it lays out over a 1280 × 800 window.
QLabel *dialogPreview(OverlayDialog &dialog);

// Signs the gallery in to the service at the base address as the demo owner
// (or BRIVANA_DEMO_PHONE / BRIVANA_DEMO_PASSWORD), leaving the session's headers
// in the shared map as sign-in does; says how it went in status.
QCoro::Task<bool> signInGalleryToStandIn(QPointer<QLabel> status);
