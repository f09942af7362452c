/*
 * Builds a gallery page for the validation error icon: without messages, with three messages and
 * buttons to change them, and with the popup's card as a still picture. Icons and buttons work on
 * providers owned by the page, so the live row follows what the buttons do to its provider.
 */
#include "gallery/gallery_registry.h"
#include "inventory/controllers/add_inventory_provider.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/errors/error_indicator_icon.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {
QWidget *buildValidationErrors()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    auto *empty = new AddInventoryProvider(page);
    form->addRow(QStringLiteral("No messages"), new ErrorIndicatorIcon(empty));

    auto *provider = new AddInventoryProvider(page);
    provider->addValidationError(QStringLiteral("Row 1: batch number is missing"));
    provider->addValidationError(QStringLiteral("Row 2: expiry date is in the past"));
    provider->addValidationError(QStringLiteral("Row 3: MRP must be more than the purchase rate"));
    auto *withErrors = new QWidget;
    auto *row = new QHBoxLayout(withErrors);
    row->addWidget(new ErrorIndicatorIcon(provider));
    // The lambda keeps a plain pointer, which holds because the provider and the button both
    // belong to the page.
    auto *clear = new FocusableButton(1280, 800, QColor(AppColors::teal), [provider] { provider->clearValidationErrors(); },
                                      QStringLiteral("Clear"));
    auto *add = new FocusableButton(1280, 800, QColor(AppColors::teal),
                                    [provider] { provider->addValidationError(QStringLiteral("Another message")); },
                                    QStringLiteral("Add"));
    row->addWidget(clear);
    row->addWidget(add);
    row->addStretch(1);
    form->addRow(QStringLiteral("Three messages"), withErrors);

    // The popup's card, drawn in place.
    ErrorPopup popup(provider->getErrors(), page);
    popup.resize(1280, 800);
    // The card is fitted to its content before the grab. The popup itself is a local object that
    // goes away on return, so the picture still shows three messages after Clear is pressed.
    popup.card()->adjustSize();
    auto *preview = new QLabel;
    preview->setPixmap(popup.card()->grab());
    form->addRow(QStringLiteral("Popup"), preview);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Validation errors"), buildValidationErrors);
