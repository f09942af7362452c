#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

// "Existing Entities Found": the entities a duplicate look-up found; the user picks one to
// open instead of registering a duplicate, or cancels (button, close control, Escape).
class ExistingEntitiesDialog : public QDialog {
    Q_OBJECT
public:
    ExistingEntitiesDialog(QList<QJsonObject> entities, const QString &subtitle, const QString &message,
                           QWidget *parent = nullptr);

    // Entity entries of a look-up's list: the three texts, empty where missing.
    static QList<QJsonObject> entriesOf(const QJsonArray &entities);

    // Opens the dialog and waits: the chosen entry after "Continue", nothing otherwise.
    QCoro::Task<std::optional<QJsonObject>> choose();

    int selectedIndex() const { return m_selectedIndex; }
    void selectRow(int row);
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *cancelButton() const { return m_cancel; }
    QListWidget *list() const { return m_list; }
    QString subtitleText() const;
    QString messageText() const;

private:
    QList<QJsonObject> m_entities;
    int m_selectedIndex = -1;
    QLabel *m_subtitle = nullptr;
    QLabel *m_message = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_continue = nullptr;
};
