#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QList>
#include <memory>

class ElidedLabel;
class FocusableButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
struct SalesGridData;
class SalesTabModel;

// The past batches of a return row's item that the customer may still
// return, with what is left to return of each and a field per quantity to
// return now (packs, and loose units for an item sold loose). A quantity
// above what is left is refused and set back to "0". "Return" hands the
// typed quantities to the row, which becomes a return row of those
// batches; with nothing typed it stays open and asks for a quantity. The
// close icon changes nothing.
class ReturnMedicineDialog : public OverlayDialog {
    Q_OBJECT
public:
    enum Code { Returned = 10 };

    // height, width: the screen's.
    ReturnMedicineDialog(double height, double width, std::shared_ptr<SalesGridData> row,
                         std::shared_ptr<SalesTabModel> tab, QWidget *context = nullptr);
    ~ReturnMedicineDialog() override;

    // Opens the dialog over the context's window and waits until it has
    // closed and, after "Return", until the row is filled.
    static QCoro::Task<void> show(QWidget *context, double height, double width, std::shared_ptr<SalesGridData> row,
                                  std::shared_ptr<SalesTabModel> tab);
    using QDialog::show;

    // Whether an entry of the row asks for at least one pack, or for an item
    // sold loose at least one loose unit.
    static bool hasQuantityToReturn(const SalesGridData &row);

    // Closes with Returned when a quantity is typed, else warns and stays.
    void pressReturn();

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    // Return fields; the loose field is null for an item not sold loose.
    QLineEdit *bulkInput(int row) const;
    QLineEdit *looseInput(int row) const;
    QCheckBox *auxBox(int row) const;
    // The texts of a row's labels: the batch, then the quantities left.
    QStringList rowTexts(int row) const;
    QStringList headings() const;
    ElidedLabel *titleLabel() const { return m_title; }
    QToolButton *closeButton() const { return m_close; }
    FocusableButton *returnButton() const { return m_return; }
    QLabel *noteLabel() const { return m_note; }

    static const QString kNothingToReturn;

protected:
    void layoutCard() override;
    void showEvent(QShowEvent *event) override;

private:
    struct RowWidgets {
        QCheckBox *aux = nullptr;
        QList<QLabel *> labels;
        QLineEdit *bulk = nullptr;
        QLineEdit *loose = nullptr;
    };

    QWidget *buildTable();
    void bulkChanged(int row, const QString &text);
    void looseChanged(int row, const QString &text);
    void focusFirstField();

    double m_height;
    double m_width;
    std::shared_ptr<SalesGridData> m_row;
    std::weak_ptr<SalesTabModel> m_tab;
    bool m_sellsLoose = false;
    QList<RowWidgets> m_rows;
    QList<QLabel *> m_headings;
    ElidedLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    FocusableButton *m_return = nullptr;
    QLabel *m_note = nullptr;
    QWidget *m_list = nullptr;
};
