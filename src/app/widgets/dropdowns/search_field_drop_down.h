#pragma once

#include "sku/models/sku_profile1.h"

#include <QList>
#include <QWidget>
#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

// The format-profile picker of the SKU bulk upload: a text field whose
// suggestion list narrows to the saved profiles whose name contains the typed
// text, ignoring case. The field is the caller's focus target (lineEdit()).
class SearchFieldDropDown : public QWidget {
    Q_OBJECT
public:
    SearchFieldDropDown(double width, double height, QList<SkuProfile1> suggestions,
                        std::function<void(const SkuProfile1 &)> onSelected, QWidget *parent = nullptr);

    void setSuggestions(QList<SkuProfile1> suggestions);
    const QList<SkuProfile1> &suggestions() const { return m_suggestions; }

    QLineEdit *lineEdit() const { return m_field; }
    QCompleter *completer() const { return m_completer; }
    // Names offered for the text in the field now, in the suggestions' order.
    QStringList offeredNames() const;
    // Opens the suggestion list for the present text (all of them when empty).
    void showSuggestions();
    // A suggestion was chosen by its name.
    void chooseSuggestion(const QString &profileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double m_width;
    double m_height;
    QList<SkuProfile1> m_suggestions;
    std::function<void(const SkuProfile1 &)> m_onSelected;
    QLineEdit *m_field = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_names = nullptr;
};
