#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QString>
#include <optional>

class HighlightedButton;
class QLineEdit;
class QToolButton;

namespace InventoryByExpiry {

// Asks for an item name to filter the table by. "Search" closes it with the
// typed text ("" when empty); Enter in the field does not search; the close
// icon, Escape or a click beside it close it without a result.
class SkuSearchDialog : public OverlayDialog {
    Q_OBJECT
public:
    explicit SkuSearchDialog(QWidget *context);

    // Opens it over the context; the typed name, or nothing when closed otherwise.
    static QCoro::Task<std::optional<QString>> show(QWidget *context);
    using QDialog::show;

    std::optional<QString> result() const { return m_result; }
    QLineEdit *field() const { return m_field; }
    HighlightedButton *searchButton() const { return m_search; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void layoutCard() override;

private:
    std::optional<QString> m_result;
    QLineEdit *m_field = nullptr;
    HighlightedButton *m_search = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace InventoryByExpiry
