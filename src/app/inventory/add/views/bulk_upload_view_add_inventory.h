#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AddInventoryProvider;
class Commonbutton;
class DropdownComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class RaisedButton;

namespace InventoryAdd {
class AddInventoryModel;

// The "Bulk Upload" tab of the add-inventory screen and the panel it opens: the
// column format chosen (or created, or viewed, in the format dialog), the file
// chosen through the system's dialog, and Process File, which replaces the grid's
// rows by the file's after asking when the grid already holds data.
class BulkUploadViewAddInventory : public QWidget {
    Q_OBJECT
public:
    BulkUploadViewAddInventory(QPointer<AddInventoryModel> page, AddInventoryProvider *provider, double screenHeight,
                               double width, QWidget *parent = nullptr);

    QPushButton *tab() const { return m_tab; }
    QScrollArea *panel() const { return m_panel; }
    DropdownComboBox *formatDropdown() const { return m_formats; }
    QLabel *fileLine() const { return m_fileLine; }
    RaisedButton *browseButton() const { return m_browse; }
    Commonbutton *formatButton() const { return m_formatButton; }
    Commonbutton *processButton() const { return m_process; }
    QWidget *progressRow() const { return m_progressRow; }
    QProgressBar *progressBar() const { return m_progress; }

    // The views up to date with the provider and the page.
    void buildView();

    void chooseFormat(const QString &name);
    QCoro::Task<void> browse();
    // Create New Format (the blank entry chosen) or View Format; true after a save.
    QCoro::Task<bool> openFormat();
    // Process File: true when the grid's rows were replaced by the file's.
    QCoro::Task<bool> processFile();

Q_SIGNALS:
    // A file's rows are in the page: the screen rebuilds its grid.
    void rowsImported();
    // Ctrl+B closed the panel: the keys go to the item cell of the first row.
    void focusFirstItemRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool realFormatChosen() const;
    bool fileChosen() const;

    QPointer<AddInventoryModel> m_page;
    QPointer<AddInventoryProvider> m_provider;
    double m_screenHeight;
    double m_width;
    QPushButton *m_tab = nullptr;
    QScrollArea *m_panel = nullptr;
    DropdownComboBox *m_formats = nullptr;
    QLabel *m_fileLine = nullptr;
    RaisedButton *m_browse = nullptr;
    Commonbutton *m_formatButton = nullptr;
    Commonbutton *m_process = nullptr;
    QWidget *m_progressRow = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace InventoryAdd
