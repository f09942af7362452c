#pragma once

#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class RaisedButton;
template <class T>
class CommonSearch;

// What the popup asks of the SKU services.
struct SkuDuplicateActions {
    // The product search: its decoded reply ("result", "requestID"), an empty object on failure.
    std::function<QCoro::Task<QJsonObject>(QString text, qint64 requestID, QWidget *context)> search;
    // True when the service took the request.
    std::function<QCoro::Task<bool>(QString skuID, QString aliasSkuID, QString skuName, QWidget *context)> markDuplicate;
    std::function<QCoro::Task<bool>(QString skuID, QWidget *context)> deleteSku;
};

// "Search SKU to mark duplicate": the viewed SKU is marked a duplicate of the
// SKU chosen here ("Submit"), or, where the service allows it, deleted
// ("Skip"). Each suggestion keeps its own SKU ID; "Submit" needs a SKU chosen
// in this opening that is not the viewed one. Finishes with Done after either
// action (whatever the reply), rejected when closed.
class SkuDuplicatePopup : public OverlayDialog {
    Q_OBJECT
public:
    enum Result { Closed = QDialog::Rejected, Done = QDialog::Accepted };
    static constexpr int kSearchDelayMs = 500;
    static constexpr int kResultCount = 10;

    SkuDuplicatePopup(QWidget *context, QString viewedSkuID, bool canDelete, SkuDuplicateActions actions);

    QLineEdit *field() const;
    CommonSearch<QJsonObject> *search() const { return m_search; }
    RaisedButton *submitButton() const { return m_submit; }
    // Null when the SKU may not be deleted.
    QPushButton *skipLink() const { return m_skip; }
    QToolButton *closeButton() const { return m_close; }
    QList<QJsonObject> suggestions() const { return m_suggestions; }
    QJsonObject chosen() const { return m_chosen; }
    bool isSearchPending() const;
    bool isMarking() const { return m_marking; }
    bool isDeleting() const { return m_deleting; }
    // Whether "Submit" may send: a SKU chosen here, other than the viewed one.
    bool canSubmit() const;

    // A suggestion's label: its name.
    static QString optionLabel(const QJsonObject &option);

    void textChanged(const QString &text);
    QCoro::Task<void> searchProduct(QString text, qint64 requestID);
    void chooseSuggestion(const QJsonObject &option);
    QCoro::Task<void> submit();
    QCoro::Task<void> skip();

protected:
    void layoutCard() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateSubmit();

    QString m_viewed;
    bool m_canDelete = false;
    SkuDuplicateActions m_actions;
    QWidget *m_frame = nullptr;
    CommonSearch<QJsonObject> *m_search = nullptr;
    RaisedButton *m_submit = nullptr;
    QPushButton *m_skip = nullptr;
    QToolButton *m_close = nullptr;
    QTimer *m_debounce = nullptr;
    QString m_pendingText;
    QList<QJsonObject> m_suggestions;
    QJsonObject m_chosen;
    bool m_marking = false;
    bool m_deleting = false;
};
