#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <concepts>
#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

// A text field whose suggestion list narrows to the names that contain the
// typed text, ignoring case. The field is the caller's focus target
// (lineEdit()). It knows only names; SearchFieldDropDown below maps them to
// records.
class NameSearchField : public QWidget {
    Q_OBJECT
public:
    NameSearchField(double width, double height, QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_field; }
    QCompleter *completer() const { return m_completer; }
    QStringList names() const;
    // Names offered for the text in the field now, in their order.
    QStringList offeredNames() const;
    // Opens the suggestion list for the present text (all of them when empty).
    void showSuggestions();
    // A suggestion was chosen by its name: logs it, hands it on, drops the focus.
    void chooseSuggestion(const QString &name);

protected:
    void setNames(const QStringList &names);
    // The first record of that name goes to the owner.
    virtual void nameChosen(const QString &name) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    double m_width;
    double m_height;
    QLineEdit *m_field = nullptr;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_names = nullptr;
};

template <class T>
concept NamedProfile = requires(const T &profile) {
    { profile.profileName } -> std::convertible_to<QString>;
};

// The format-profile picker of the SKU bulk upload, over any profile record
// with a `profileName` (the SKU catalogue's SkuProfile1): it shows, filters and
// identifies profiles by that name and hands the chosen profile to the owner.
template <NamedProfile Profile>
class SearchFieldDropDown : public NameSearchField {
public:
    SearchFieldDropDown(double width, double height, QList<Profile> suggestions,
                        std::function<void(const Profile &)> onSelected, QWidget *parent = nullptr)
        : NameSearchField(width, height, parent), m_onSelected(std::move(onSelected))
    {
        setSuggestions(std::move(suggestions));
    }

    void setSuggestions(QList<Profile> suggestions)
    {
        m_suggestions = std::move(suggestions);
        QStringList names;
        names.reserve(m_suggestions.size());
        for (const Profile &profile : std::as_const(m_suggestions))
            names << profile.profileName;
        setNames(names);
    }
    const QList<Profile> &suggestions() const { return m_suggestions; }

protected:
    void nameChosen(const QString &name) override
    {
        auto it = std::find_if(m_suggestions.cbegin(), m_suggestions.cend(),
                               [&](const Profile &profile) { return profile.profileName == name; });
        if (it != m_suggestions.cend() && m_onSelected) {
            // A copy: the owner may replace the suggestions while handling it.
            const Profile chosen = *it;
            m_onSelected(chosen);
        }
    }

private:
    QList<Profile> m_suggestions;
    std::function<void(const Profile &)> m_onSelected;
};

