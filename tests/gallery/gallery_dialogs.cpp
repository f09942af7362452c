/*
 * Builds a gallery page that shows three kinds of dialog twice: as a preview inside the page, and
 * as a live dialog opened by a button. The previewed dialogs are locals that end with the builder,
 * while each press makes a new one. The live dialogs take the page as their context through a
 * guarded pointer, since a press handler or its coroutine may run on after the page has gone.
 */
#include "gallery/gallery_registry.h"
#include "core/utils/fire_and_forget.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/common_popup_dialog.h"
#include "widgets/dialogs/single_input_dialog_content.h"
#include "widgets/dialogs/warning_dialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Closes the dialog only if the whole text is a number that fits an int. "12" is accepted, while
// "12a", an empty text or "99999999999" leaves the dialog open for another try.
QCoro::Task<void> acceptNumber(QString text, SingleInputDialogContent *dialog)
{
    bool ok = false;
    text.toInt(&ok);
    if (ok && dialog)
        dialog->accept();
    co_return;
}

// Makes new parameters on each call because they carry a pointer to a button. Reusing one set
// would hand the same widget to two dialogs.
CommonPopupDialog::Params popupParams()
{
    CommonPopupDialog::Params params;
    params.title = QStringLiteral("Register Supplier");
    params.contentBuilder = [] {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        column->addWidget(new QLabel(QStringLiteral("The caller's form goes here.")));
        return body;
    };
    params.showActions = true;
    params.actions = new FocusableButton(1280, 800, QColor(AppColors::teal), [] {}, QStringLiteral("Submit"));
    // Rejecting the dialog makes it emit finished, the signal that the live dialog below needs in
    // order to be deleted.
    params.onClose = [](CommonPopupDialog &popup) { popup.reject(); };
    return params;
}

QWidget *buildDialogs()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    WarningDialog warning(800, 1280, QStringLiteral("Do you want to delete this row?\nThe row cannot be restored."),
                          QStringLiteral("Delete Row"), QStringLiteral("Proceed"));
    form->addRow(QStringLiteral("WarningDialog"), dialogPreview(warning));
    SingleInputDialogContent single(QStringLiteral("Purchase quantity"), QStringLiteral("Enter the quantity to buy"),
                                    acceptNumber);
    form->addRow(QStringLiteral("SingleInputDialogContent"), dialogPreview(single));
    CommonPopupDialog popup(nullptr, popupParams());
    form->addRow(QStringLiteral("CommonPopupDialog"), dialogPreview(popup));

    // Open the real dialogs over the gallery window.
    QPointer<QWidget> context(page);
    auto *openWarning = new FocusableButton(1280, 800, QColor(AppColors::teal), [context] {
        fireAndForget(
            [](QPointer<QWidget> ctx) -> QCoro::Task<void> {
                // The context comes in as a coroutine parameter, so the frame keeps its own copy
                // during the wait.
                co_await WarningDialog::show(ctx, QStringLiteral("Data Loss!"), QStringLiteral("Unsaved rows will be lost."));
            }(context),
            QStringLiteral("gallery warning dialog"));
    }, QStringLiteral("Open WarningDialog"));
    auto *openSingle = new FocusableButton(1280, 800, QColor(AppColors::teal), [context] {
        fireAndForget(SingleInputDialogContent::show(context, QStringLiteral("Return quantity"),
                                                     QStringLiteral("Enter quantity"), acceptNumber),
                      QStringLiteral("gallery single input dialog"));
    }, QStringLiteral("Open SingleInputDialogContent"));
    auto *openPopup = new FocusableButton(1280, 800, QColor(AppColors::teal), [context] {
        // With a null parent the dialog would open as a free-standing window instead of over the
        // gallery.
        if (!context)
            return;
        auto *dialog = new CommonPopupDialog(context, popupParams());
        // open() returns at once, so the dialog must live on the heap and free itself when it
        // finishes. Connecting before open() means no early close is missed.
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->open();
    }, QStringLiteral("Open CommonPopupDialog"));
    form->addRow(QString(), openWarning);
    form->addRow(QString(), openSingle);
    form->addRow(QString(), openPopup);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Dialogs"), buildDialogs);
