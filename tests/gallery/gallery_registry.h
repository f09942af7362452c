#pragma once

#include <QList>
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
