/*
 * Collects titled page builders while the program loads and later turns them, in title order, into
 * the tabs of one widget; it also renders dialog cards to pictures for those pages.
 */
#include "gallery/gallery_registry.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QLabel>

#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>

namespace {
QList<GallerySection> &all()
{
    // Created on first use, so a file whose static initialiser runs early still finds a list to
    // add to, whatever the order of the files.
    static QList<GallerySection> list;
    return list;
}
} // namespace

bool GalleryRegistry::add(const QString &title, std::function<QWidget *()> build)
{
    all().append({title, std::move(build)});
    return true;
}

QList<GallerySection> GalleryRegistry::sections()
{
    // Sorts a copy, which leaves the registration order in the shared list alone.
    QList<GallerySection> list = all();
    std::sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.title < b.title; });
    return list;
}

QWidget *buildWidgetGallery()
{
    auto *tabs = new QTabWidget;
    for (const auto &section : GalleryRegistry::sections()) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setWidget(section.build());
        tabs->addTab(scroll, section.title);
    }
    return tabs;
}

QLabel *dialogPreview(OverlayDialog &dialog)
{
    dialog.resize(1280, 800);
    auto *label = new QLabel;
    // Grabbing renders the card even though the dialog is not shown. The label holds its own
    // pixmap, so the dialog may be destroyed afterwards.
    label->setPixmap(dialog.card()->grab());
    return label;
}
