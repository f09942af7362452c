#pragma once

#include <QWidget>

class QKeyEvent;
class QLineEdit;
class CommonSearchBase;
class FocusHandle;

// What the grid's type-ahead cells share: a kit search box filling the cell,
// bound to a row's focus handle, its text written from the model without
// counting as an edit.
class SalesSearchCell : public QWidget {
    Q_OBJECT
public:
    QLineEdit *field() const;
    void bindTo(FocusHandle *handle);
    // The row's text; the list follows a row cleared or loaded from the model.
    void setModelText(const QString &text);
    void setReadOnlyCell(bool readOnly);
    // The offered list changed: offer it again for the present text.
    void suggestionsArrived();
    bool isListShown() const;
    // Keys the open list takes before the grid (highlight moves, choice, close).
    bool claimsKey(const QKeyEvent *event) const;

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    using QWidget::QWidget;
    // Places the cell's search box; called once by the derived cell.
    void attachSearch(CommonSearchBase *search);

private:
    CommonSearchBase *m_searchBox = nullptr;
    FocusHandle *m_handle = nullptr;
};
