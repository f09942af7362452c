#include "gallery/gallery_registry.h"
#include "shortcuts/views/keyboard_shortcuts_dialog.h"
#include "widgets/buttons/focusable_button.h"
#include "widgets/styles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QPointer>

namespace {
QVariantMap entry(const QString &keys, const QString &description)
{
    return {{QStringLiteral("keys"), keys}, {QStringLiteral("description"), description}};
}

// A billing screen's list: lower-case keys kept, a long key text and a
// description too long for two lines.
QList<QVariantMap> sampleShortcuts()
{
    return {
        entry(QStringLiteral("Ctrl+T"), QStringLiteral("Open a new bill tab")),
        entry(QStringLiteral("ctrl+s"), QStringLiteral("Save the bill as a draft")),
        entry(QStringLiteral("Ctrl+Shift+PageDown+Insert"), QStringLiteral("A key text wider than its column")),
        entry(QStringLiteral("Ctrl+Home"),
              QStringLiteral("Moves the cursor into the first empty row of the bill in front, so that billing goes "
                             "on without the mouse, even while the customer section is open and a payment waits")),
        entry(QStringLiteral("F5"), QStringLiteral("Refresh the screen")),
    };
}

// The dialog's scroll area settles its bars through posted layout requests,
// which a dialog that is never shown does not get before its picture.
QLabel *settledPreview(KeyboardShortcutsDialog &dialog)
{
    dialog.resize(1280, 800);
    dialog.card()->grab();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return dialogPreview(dialog);
}

QWidget *buildKeyboardShortcuts()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    KeyboardShortcutsDialog filled(nullptr, sampleShortcuts());
    form->addRow(QStringLiteral("Bindings"), settledPreview(filled));
    KeyboardShortcutsDialog empty(nullptr, {});
    form->addRow(QStringLiteral("No template"), settledPreview(empty));

    QPointer<QWidget> context(page);
    auto *openButton = new FocusableButton(1280, 800, QColor(AppColors::teal), [context] {
        if (context)
            KeyboardShortcutsDialog::show(context, sampleShortcuts());
    }, QStringLiteral("Open KeyboardShortcutsDialog"));
    form->addRow(QString(), openButton);
    return page;
}
} // namespace

static const bool reg = GalleryRegistry::add(QStringLiteral("Keyboard Shortcuts"), buildKeyboardShortcuts);
