/*
 * Declares a form widget whose entered values live in EditSKUState, while the widget keeps view
 * matters such as touched fields, result tiles and the carousel position. Text inputs and their
 * message labels sit in two hashes under the same EditSKUState::Text key, so one key leads to
 * both. Custom dropdowns are described by functions for their items, current value and error,
 * which lets them follow the state without a copy of it here. The getters hand out the live child
 * widgets, changeable even through a const form.
 */
#pragma once

#include "sku/controllers/edit_sku_state.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

// Pointers to these types are all the class needs, so declaring them is enough. Code that calls a
// method on a returned widget must include that widget's own header. EditSKUState is included in
// full because its nested type Text cannot be declared from outside the class.
class CommonStructureView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QStackedWidget;
class QVBoxLayout;
class RaisedButton;
class SingleSelectDropdownBase;
class SkuPictureBox;
template <class T>
class CommonSingleSelectDropdown;
template <class T>
class CommonMultiSelectCheckboxDropdown;

// The SKU form: creates a SKU, or edits one (all of it with the role's
// "sku_edit", else only the store's rack, box and loose selling). It renders
// EditSKUState and forwards the user's input to it.
class EditSKU : public QWidget {
    Q_OBJECT
public:
    // Given a parent, the form is deleted along with it by Qt. With the null default it is a
    // top-level widget, and its creator has to see to its deletion.
    EditSKU(QJsonObject skuData, bool isEditMode, QStringList images, QWidget *parent = nullptr);
    ~EditSKU() override;

    EditSKUState *state() const { return m_state; }
    CommonStructureView *scaffold() const { return m_scaffold; }
    // QHash::value returns null for a key without an input and adds no entry, so test the result
    // where the field may not exist.
    QLineEdit *field(EditSKUState::Text text) const { return m_fields.value(text); }
    // The message under a text field; empty while it passes or was not touched.
    QString fieldMessage(EditSKUState::Text text) const;
    // The name has to match the key exactly, including case; otherwise the result is null.
    SingleSelectDropdownBase *dropdown(const QString &name) const { return m_dropdowns.value(name); }
    CommonMultiSelectCheckboxDropdown<QString> *parameterBox() const { return m_parameters; }
    CommonMultiSelectCheckboxDropdown<QString> *typeBox() const { return m_types; }
    QCheckBox *sellLooseBox() const { return m_sellLoose; }
    QCheckBox *prescriptionBox() const { return m_prescription; }
    RaisedButton *searchButton() const { return m_search; }
    RaisedButton *scrapButton() const { return m_scrap; }
    RaisedButton *submitButton() const { return m_submit; }
    QWidget *webSearchRow() const { return m_searchRow; }
    QWidget *productBlock() const { return m_productBlock; }
    QWidget *classificationBlock() const { return m_classification; }
    QWidget *errorBox() const { return m_errorBox; }
    QLabel *errorList() const { return m_errorList; }
    QLabel *noResultsLabel() const { return m_noResults; }
    // Returns the list by value: later additions or removals in the form do not reach the caller's
    // list, though its pointers still refer to the form's own tiles.
    QList<QWidget *> resultTiles() const { return m_tiles; }
    QLabel *heading() const { return m_heading; }
    QLabel *sgstText() const { return m_sgst; }
    QLabel *cgstText() const { return m_cgst; }
    QStackedWidget *imageArea() const { return m_imageArea; }
    SkuPictureBox *carouselPicture() const { return m_carouselPicture; }
    SkuPictureBox *pickedPicture() const { return m_pickedPicture; }
    int carouselIndex() const { return m_carouselIndex; }
    // A move of the carousel by one picture takes this long.
    static constexpr int kSlideMs = 300;
    QPropertyAnimation *carouselSlide() const { return m_slide; }

    // The top bar's pick of a SKU on this page: its view takes this page's place.
    void onRecordChosen(const QJsonObject &record);
    void pressSubmit();
    void pressSearch();
    void pressScrap();
    void pressAddImage();
    void showImage(int step);

protected:
    // Qt calls this only for objects on which this form was installed as event filter. Returning
    // true stops the event there; returning false lets the watched object handle it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBody();
    QWidget *buildSidePanel();
    QWidget *buildProductBlock();
    QWidget *buildImageArea();
    QWidget *buildClassification();
    QWidget *buildStoreBlock();
    QWidget *labelled(const QString &label, QWidget *control, const QString &tooltip = {});
    QLineEdit *textField(EditSKUState::Text text, const QString &objectName);
    QWidget *fieldWithMessage(EditSKUState::Text text, QLineEdit *edit);
    // Leaving out hasError passes an empty std::function, and calling an empty one throws, so it
    // must be tested before each call.
    SingleSelectDropdownBase *buildCustomDropdown(const QString &name, std::function<QStringList()> items,
                                                  std::function<void(const QString &)> onChanged,
                                                  std::function<QString()> current,
                                                  std::function<bool()> hasError = {});
    void refresh();
    void refreshResults();
    void openingSteps();

    EditSKUState *m_state = nullptr;
    CommonStructureView *m_scaffold = nullptr;
    QHash<EditSKUState::Text, QLineEdit *> m_fields;
    QHash<EditSKUState::Text, QLabel *> m_messages;
    // Reading a missing key through value() gives false, so a field without an entry counts as
    // untouched.
    QHash<EditSKUState::Text, bool> m_touched;
    bool m_submitted = false;
    // Holds functions instead of values so that each call can answer from the state of that
    // moment. Anything they capture must outlive the entry in m_choices. The control pointer has
    // no default, so fill it when creating a Choice.
    struct Choice {
        CommonSingleSelectDropdown<QString> *control;
        std::function<QStringList()> items;
        std::function<QString()> current;
        std::function<bool()> hasError;
    };
    QList<Choice> m_choices;
    QHash<QString, SingleSelectDropdownBase *> m_dropdowns;
    CommonMultiSelectCheckboxDropdown<QString> *m_parameters = nullptr;
    CommonMultiSelectCheckboxDropdown<QString> *m_types = nullptr;
    QCheckBox *m_sellLoose = nullptr;
    QCheckBox *m_prescription = nullptr;
    RaisedButton *m_search = nullptr;
    RaisedButton *m_scrap = nullptr;
    RaisedButton *m_submit = nullptr;
    QWidget *m_searchRow = nullptr;
    QWidget *m_productBlock = nullptr;
    QWidget *m_classification = nullptr;
    QWidget *m_wideFields = nullptr;
    QLabel *m_heading = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_errorList = nullptr;
    QLabel *m_noResults = nullptr;
    QWidget *m_resultsHost = nullptr;
    QVBoxLayout *m_resultsLayout = nullptr;
    QList<QWidget *> m_tiles;
    QLabel *m_sgst = nullptr;
    QLabel *m_cgst = nullptr;
    QStackedWidget *m_imageArea = nullptr;
    SkuPictureBox *m_carouselPicture = nullptr;
    SkuPictureBox *m_pickedPicture = nullptr;
    int m_carouselIndex = 0;
    QPropertyAnimation *m_slide = nullptr;
    bool m_refreshing = false;
};
