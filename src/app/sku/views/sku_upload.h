#pragma once

#include "sku/models/sku_profile1.h"
#include "sku/services/sku_upload_draft_store.h"
#include "sku/services/sku_upload_format_store.h"
#include "widgets/dropdowns/search_field_drop_down.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class CommonStructureView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RaisedButton;
class SkuCustomDropdown;
class SkuUploadFormatDialog;
class SkuUploadGrid;
class SkuUploadModel;

// Many SKUs at once: an .xlsx file read by a column format into a grid of
// upload rows, corrected there, kept as a local draft and sent in one
// request. Opened for the data migration it reads by the migration's fixed
// format, submits whatever the checks say, has the migrated inventory booked
// and the migration marked completed, and ends on the billing screen.
class SKUUpload : public QWidget {
    Q_OBJECT
public:
    static constexpr int kProcessPauseMs = 2000;
    static constexpr double kGridShareOpen = 0.4;
    static constexpr double kGridShareClosed = 0.6;

    static const QString kDraftSaved;        // "Draft Saved Successfully"
    static const QString kDraftNotSaved;     // "Draft could not be saved."
    static const QString kUploaded;          // "SKU Uploaded Successfully"
    static const QString kUploadFailed;      // "Upload failed due to error"
    static const QString kBookingFailed;     // "Error occured. Please try again later."
    static const QString kMigrationDone;     // "Congratulations migration is done for this store. ..."

    explicit SKUUpload(bool isMigration, QWidget *parent = nullptr);
    ~SKUUpload() override;

    bool isMigration() const { return m_isMigration; }

    // The saved formats join the picker list; once per opening.
    QCoro::Task<void> initializeDatabase();
    // Restores this user's draft into the grid; once per opening.
    QCoro::Task<void> fetchDataFromDatabase();
    // "Browse": the file to read next.
    QCoro::Task<void> pickInventoryFile();
    // Resets the bar and fills it at once.
    void showProgessIndicator();
    // "Process File": the picked file read by the current format into the grid.
    QCoro::Task<void> processFile();
    // "Save Draft".
    QCoro::Task<void> saveTempData();
    QCoro::Task<void> deleteTempData();
    // "Submit": checks every row, then sends them.
    QCoro::Task<void> saveToDatabase();
    // Stores the format form as the current format (and under its name when new).
    QCoro::Task<void> saveUploadFormat();

    void setAllSkuFields(const SkuProfile1 &profile);
    void clearAllSkuFields();
    const SkuProfile1 &formatForm() const { return m_form; }
    // The define and view dialogs over this screen, showing the format form.
    SkuUploadFormatDialog *buildPopupDialogCustomer();
    SkuUploadFormatDialog *_buildPopupViewFormat();
    QCoro::Task<void> openDefineDialog();
    QCoro::Task<void> openViewDialog();
    // A picker choice: the create entry opens the define dialog, any other
    // format fills the form and becomes the current format.
    void onFormatPicked(const SkuProfile1 &profile);

    static SkuCustomDropdown *buildCustomDropdown(QStringList items, std::function<void(QString)> onChosen,
                                                  QString value, int width);

    // A SKU picked in the top bar's search replaces this screen by its view.
    void onRecordPicked(const QJsonObject &record);

    void setPanelOpen(bool open);
    bool isPanelOpen() const { return m_panelOpen; }
    bool isFileReady() const { return m_fileReady; }
    bool isProcessing() const { return m_processing; }
    bool isSubmitting() const { return m_submitting; }
    // One of "Save Draft", "Process File" and "Submit" is running.
    bool isBusy() const { return m_busy; }
    // The rows were accepted but the inventory booking failed: Submit books again.
    bool isBookingPending() const { return m_bookingPending; }
    bool formatsLoaded() const { return m_formatsLoaded; }
    bool draftLoaded() const { return m_draftLoaded; }
    QString pickedFile() const { return m_pickedFile; }
    double progress() const { return m_progress; }

    const QList<SkuProfile1> &formatList() const { return m_formats; }
    SearchFieldDropDown<SkuProfile1> *formatPicker() const { return m_picker; }
    SkuUploadModel *model() const { return m_model; }
    SkuUploadGrid *grid() const { return m_grid; }
    QLineEdit *fileField() const { return m_fileField; }
    QPushButton *panelTab() const { return m_tab; }
    QWidget *panel() const { return m_panel; }
    QWidget *processingRow() const { return m_processingRow; }
    QProgressBar *progressBar() const { return m_progressBar; }
    RaisedButton *browseButton() const { return m_browse; }
    RaisedButton *viewFormatButton() const { return m_viewFormat; }
    RaisedButton *processButton() const { return m_process; }
    RaisedButton *addRowButton() const { return m_addRow; }
    RaisedButton *saveDraftButton() const { return m_saveDraft; }
    RaisedButton *submitButton() const { return m_submit; }
    SkuUploadFormatDialog *openDialog() const;
    CommonStructureView *scaffold() const { return m_scaffold; }

Q_SIGNALS:
    // After each finished operation (read, draft, submission), for observers.
    void operationFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPanel();
    QWidget *buildGridArea();
    void setBusy(bool busy);
    void updateButtons();
    void updateTab();
    void updateGridHeight();
    void addRow();
    void deleteRow(int row);
    void appendFormat(const SkuProfile1 &profile);
    QCoro::Task<void> bookMigratedInventory();
    void finishMigration();

    bool m_isMigration = false;
    bool m_panelOpen = false;
    bool m_fileReady = false;
    bool m_processing = false;
    bool m_submitting = false;
    bool m_busy = false;
    bool m_bookingPending = false;
    bool m_formatsLoaded = false;
    bool m_draftLoaded = false;
    bool m_shownOnce = false;
    double m_progress = 0.0;
    QString m_pickedFile;
    SkuProfile1 m_form;
    QList<SkuProfile1> m_formats;

    SkuUploadFormatStore m_formatStore;
    SkuUploadDraftStore m_draftStore;

    SkuUploadModel *m_model = nullptr;
    SkuUploadGrid *m_grid = nullptr;
    SearchFieldDropDown<SkuProfile1> *m_picker = nullptr;
    QLineEdit *m_fileField = nullptr;
    QPushButton *m_tab = nullptr;
    QWidget *m_panel = nullptr;
    QWidget *m_processingRow = nullptr;
    QProgressBar *m_progressBar = nullptr;
    RaisedButton *m_browse = nullptr;
    RaisedButton *m_viewFormat = nullptr;
    RaisedButton *m_process = nullptr;
    RaisedButton *m_addRow = nullptr;
    RaisedButton *m_saveDraft = nullptr;
    RaisedButton *m_submit = nullptr;
    QWidget *m_gridArea = nullptr;
    QPointer<SkuUploadFormatDialog> m_dialog;
    CommonStructureView *m_scaffold = nullptr;
};
