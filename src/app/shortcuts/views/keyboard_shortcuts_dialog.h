#pragma once

#include "widgets/dialogs/common_popup_dialog.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class QLabel;
class ElidedLabel;
class FocusableButton;

// Lists a screen's bindings: each entry's "keys" text in a bold monospace
// column that never wraps, its "description" beside it on at most two lines.
// The texts are shown exactly as the template holds them. "OK" (which has the
// focus) and Escape close it; it edits nothing.
class KeyboardShortcutsDialog : public CommonPopupDialog {
    Q_OBJECT
public:
    static constexpr double kBodyWidth = 500;
    static constexpr double kKeysWidth = 140;
    static constexpr int kGap = 16;
    static constexpr int kDescriptionLines = 2;

    KeyboardShortcutsDialog(QWidget *context, QList<QVariantMap> shortcuts);

    // Opens the dialog over the context's window and returns at once; the
    // dialog deletes itself after it closes, so nobody waits for it.
    static QPointer<KeyboardShortcutsDialog> show(QWidget *context, QList<QVariantMap> shortcuts);
    using QDialog::show;
    // The keyboard icon's tooltip over the same entries: "Keyboard Shortcuts:\n" and
    // "• keys: description\n" each, or "No shortcuts configured".
    static QString tooltipMessage(const QList<QVariantMap> &shortcuts);

    QList<QVariantMap> shortcuts() const { return m_shortcuts; }
    FocusableButton *okButton() const { return m_ok; }
    // The "No shortcuts configured" text; null when there are entries.
    QLabel *emptyLabel() const { return m_empty; }
    // One per entry, in list order.
    QList<ElidedLabel *> keyLabels() const { return m_keys; }
    QList<QLabel *> descriptionLabels() const { return m_descriptions; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QList<QVariantMap> m_shortcuts;
    FocusableButton *m_ok = nullptr;
    QLabel *m_empty = nullptr;
    QList<ElidedLabel *> m_keys;
    QList<QLabel *> m_descriptions;
};
