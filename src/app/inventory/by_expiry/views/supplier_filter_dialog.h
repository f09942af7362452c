#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class HighlightedButton;
class QToolButton;
class CommonSearchBase;

namespace InventoryByExpiry {

// A table that takes the filter itself (the edit-by-SKU table): its suggestions
// and its filter, by plain values.
struct SupplierFilterTarget {
    QStringList supplierFilterSuggestions;
    std::function<void(const QString &name)> filterBySupplier;
};

// Picks one supplier name by typing part of it. Only a name picked from the
// list counts: text typed and not picked is not used. In the apply mode the
// button filters the target and closes; in the select mode it closes with the
// picked name ("" when none) as the result. The close icon, Escape or a click
// beside it close it without a result.
class SupplierFilterDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum class Mode { Apply, Select };

    SupplierFilterDialog(SupplierFilterTarget target, QWidget *context);
    // Without a list no options ever appear.
    SupplierFilterDialog(std::optional<QStringList> names, QWidget *context);

    // Select mode: the picked name, or nothing when closed otherwise.
    static QCoro::Task<std::optional<QString>> select(QWidget *context, std::optional<QStringList> names);
    // Apply mode: finishes when the dialog has closed.
    static QCoro::Task<void> apply(QWidget *context, SupplierFilterTarget target);

    // The names of the list that hold the typed text in any letter case, in the list's order;
    // none for an empty text.
    static QStringList optionsFor(const QStringList &names, const QString &typed);

    Mode mode() const { return m_mode; }
    QString pickedName() const { return m_picked; }
    std::optional<QString> result() const { return m_result; }
    CommonSearchBase *search() const { return m_search; }
    HighlightedButton *button() const { return m_button; }
    QToolButton *closeButton() const { return m_close; }

protected:
    void layoutCard() override;

private:
    SupplierFilterDialog(Mode mode, QStringList options, SupplierFilterTarget target, QWidget *context);
    void press();

    Mode m_mode;
    QStringList m_options;
    SupplierFilterTarget m_target;
    QString m_picked;
    std::optional<QString> m_result;
    CommonSearchBase *m_search = nullptr;
    HighlightedButton *m_button = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace InventoryByExpiry
