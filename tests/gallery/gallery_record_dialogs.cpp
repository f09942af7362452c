// The doctor register and the negative-inventory adjustment.
//
// Saving a doctor talks to the REST service: start the stand-in
// (`brivana_backend_server`, port 8765 by default; elsewhere, point
// BRIVANA_BASE_URL at it), press "Sign in to the stand-in" (the demo owner),
// then register or edit a doctor. Without a service the dialog shows its
// "no reply" message and stays open.
#include "gallery/gallery_registry.h"
#include "core/models/negativeinventory_provider.h"
#include "core/network/api_constants.h"
#include "core/utils/fire_and_forget.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/dialogs/manage_doctor.h"
#include "widgets/dialogs/negative_inventory_adjust_dialog.h"

#include <QCoroTimer>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>
#include <chrono>

namespace {

// The same doctor fills the edit preview and the dialog behind the edit button.
Doctor demoDoctor()
{
    return Doctor(QStringLiteral("KMC-68559"), QStringLiteral("Ananya"), QStringLiteral("Nair"),
                  QStringLiteral("+919000003001"), QStringLiteral("dr.nair1@clinic-demo.example"),
                  QStringLiteral("Nair Clinic, 12 Cross"), QStringLiteral("Mysuru"), QStringLiteral("570001"),
                  QStringLiteral("Diabetologist"), QStringLiteral("MBBS, MD"), QStringLiteral("0"));
}

// Takes plain literals and decodes them as UTF-8. The three numbers are, in order, the packs
// bought, the packs to adjust and the loose units to adjust, and swapping them would still
// compile.
DummyBatchInventory demoRow(const char *name, const char *batch, const char *pack, qint64 bought, qint64 packs,
                            qint64 loose)
{
    DummyBatchInventory row;
    row.medicineName = QString::fromUtf8(name);
    row.batchNo = QString::fromUtf8(batch);
    row.pack = QString::fromUtf8(pack);
    row.boughtQuantity = bought;
    row.quantityToAdjust = packs;
    row.tabletsToAdjust = loose;
    return row;
}

// A pack left to open, none left, and no loose units negative.
QList<DummyBatchInventory> demoRows()
{
    // In numbers: 5 bought against 3 to adjust leaves 2 packs, 2 bought against 3 leaves none, and
    // the last row has 0 loose units to adjust.
    return {demoRow("Dolo 650 Tablet", "DL2401", "1x15", 5, 3, 4),
            demoRow("Azithral 500 Tablet", "AZ0925", "1x5", 2, 3, 4),
            demoRow("Pan 40 Tablet", "PN1133", "1x15", 6, 2, 0)};
}

// Opens the dialog on the demo rows, waits for it to close and writes what was entered to the
// outcome label. Both pointers are guarded because the page can go away during the wait.
QCoro::Task<void> adjustDemoRows(QPointer<QWidget> context, QPointer<QLabel> outcome)
{
    // The dialog is not handed the rows, so they go into the session list before it opens. Each
    // press therefore starts from fresh rows.
    NegativeinventoryProvider::session().dummyBatchInventory = demoRows();
    const double width = context ? context->window()->width() : 1280;
    // An empty result means the dialog was closed without adjusting. The callback passed in gets a
    // guarded pointer to the dialog and finishes it with a value.
    const std::optional<QVariant> value = co_await NegativeInventoryAdjustDialog::show(
        context, width, [](QPointer<NegativeInventoryAdjustDialog> dialog) -> QCoro::Task<void> {
            // Stands in for the opener's stock update.
            co_await QCoro::sleepFor(std::chrono::milliseconds(800));
            // The dialog may have been closed during the 800 ms pause.
            if (dialog)
                dialog->closeWith(true);
        });
    if (!outcome)
        co_return;
    QStringList entries;
    // The entries are read back from the session list and not from a local copy, since that is
    // where the row texts are looked up after the dialog closes.
    for (const DummyBatchInventory &row : NegativeinventoryProvider::session().dummyBatchInventory)
        entries << row.medicineName + QStringLiteral(": ") + row.bulkAdjustController + QStringLiteral(" | ")
                       + row.looseAdjustController;
    outcome->setText((value ? QStringLiteral("Adjusted. ") : QStringLiteral("Closed without adjusting. "))
                     + entries.join(QStringLiteral("; ")));
}

// Shows three previews first, then the buttons for the live dialogs with their status and result
// labels. The previews need no service.
QWidget *buildRecordDialogs()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);

    ManageDoctor newDoctor(std::nullopt, QStringLiteral("Asha"), QString(), {});
    form->addRow(QStringLiteral("ManageDoctor (new)"), dialogPreview(newDoctor));
    ManageDoctor editDoctor(demoDoctor(), QString(), QString(), {});
    form->addRow(QStringLiteral("ManageDoctor (edit)"), dialogPreview(editDoctor));
    {
        // The preview borrows the session list: the current rows are kept, the demo rows are in
        // place while the dialog is built and its picture taken, and the kept rows then go back.
        // Building the dialog before the swap would show the wrong rows.
        const QList<DummyBatchInventory> kept = NegativeinventoryProvider::session().dummyBatchInventory;
        NegativeinventoryProvider::session().dummyBatchInventory = demoRows();
        NegativeInventoryAdjustDialog adjust(1280, {});
        form->addRow(QStringLiteral("NegativeInventoryAdjustDialog"), dialogPreview(adjust));
        NegativeinventoryProvider::session().dummyBatchInventory = kept;
    }

    QPointer<QWidget> context(page);
    auto *status = new QLabel(QStringLiteral("Not signed in: ") + ApiConstants::URL(), page);
    auto *saved = new QLabel(page);
    saved->setWordWrap(true);
    // The button callbacks hold guarded pointers, as a reply can arrive after the page and its
    // labels are deleted.
    QPointer<QLabel> statusGuard(status);
    QPointer<QLabel> savedGuard(saved);
    const QColor teal(AppColors::teal);
    // The label goes in as a parameter, so that the coroutine frame owns its copy while the
    // sign-in is waiting.
    auto *signIn = new FocusableButton(1280, 800, teal, [statusGuard] {
        fireAndForget([](QPointer<QLabel> label) -> QCoro::Task<void> { co_await signInGalleryToStandIn(label); }(statusGuard),
                      QStringLiteral("gallery sign-in"));
    }, QStringLiteral("Sign in to the stand-in"));
    // Copied into both doctor buttons, so registering and editing report to the same label.
    auto onSaved = [savedGuard](Doctor doctor) {
        if (savedGuard)
            savedGuard->setText(QStringLiteral("Saved: ") + doctor.toString());
    };
    // No doctor is passed here, only the first name Asha to start from. The edit button passes a
    // full doctor and leaves both name texts empty.
    auto *openNew = new FocusableButton(1280, 800, teal, [context, onSaved] {
        ManageDoctor::showDialog(context, std::nullopt, QStringLiteral("Asha"), QString(), onSaved);
    }, QStringLiteral("Register a doctor"));
    auto *openEdit = new FocusableButton(1280, 800, teal, [context, onSaved] {
        ManageDoctor::showDialog(context, demoDoctor(), QString(), QString(), onSaved);
    }, QStringLiteral("Edit a seeded doctor"));
    auto *outcome = new QLabel(page);
    outcome->setWordWrap(true);
    QPointer<QLabel> outcomeGuard(outcome);
    // Needs no wrapping lambda coroutine: adjustDemoRows is a function that takes its pointers by
    // value, so its frame already owns them.
    auto *openAdjust = new FocusableButton(1280, 800, teal, [context, outcomeGuard] {
        fireAndForget(adjustDemoRows(context, outcomeGuard), QStringLiteral("gallery negative inventory"));
    }, QStringLiteral("Adjust negative inventory"));
    form->addRow(QString(), signIn);
    form->addRow(QString(), status);
    form->addRow(QString(), openNew);
    form->addRow(QString(), openEdit);
    form->addRow(QString(), saved);
    form->addRow(QString(), openAdjust);
    form->addRow(QString(), outcome);
    return page;
}

} // namespace

// The stored builder runs when the gallery is built, not at load time, when there may be no
// application object yet for its widgets.
static const bool reg = GalleryRegistry::add(QStringLiteral("Doctor and negative inventory"), buildRecordDialogs);
