#pragma once

#include "core/utils/fire_and_forget.h"
#include "widgets/search/common_search.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class SalesTabModel;
struct SalesDoctorSearchData;

// A type-ahead box of the bill's party fields: only what the user types
// searches, from minLength characters and debounceMs after the last
// keystroke; a text put in from code (a chosen entry, the tab's text) asks
// for nothing. The list never takes the focus.
template <class T>
class SalesTypeAhead : public CommonSearch<T> {
public:
    using Base = CommonSearch<T>;

    // Options are records behind shared pointers, so the box's own
    // create-new option (a null pointer) never matches one of them.
    SalesTypeAhead(int minLength, int debounceMs, typename Base::OptionsFn fetch, typename Base::LabelFn label,
                   typename Base::SelectedFn selected, CommonSearchBase::FieldBuilder fieldBuilder,
                   typename Base::OptionsListBuilder listBuilder, QWidget *parent)
        : Base(std::move(fetch), std::move(label), std::move(selected), T(), std::move(fieldBuilder),
               std::move(listBuilder), parent),
          m_minLength(minLength)
    {
        m_debounce = new QTimer(this);
        m_debounce->setSingleShot(true);
        m_debounce->setInterval(debounceMs);
        QObject::connect(m_debounce, &QTimer::timeout, this, [this] {
            fireAndForget(Base::requestOptions(m_pendingText), QStringLiteral("bill party search"));
        });
        QObject::connect(this->field(), &QLineEdit::textEdited, this, [this](const QString &text) {
            m_edited = true;
            // A shorter text searches nothing, so a search pending for a longer one goes too.
            if (text.size() < m_minLength)
                m_debounce->stop();
        });
    }

    // The field outlives this part of the box: a focused field still signals
    // while it goes (its focus leaves), and nothing of the box may answer.
    ~SalesTypeAhead() override { QObject::disconnect(this->field(), nullptr, this, nullptr); }

    // The pending search, for its owner and tests.
    QTimer *debounceTimer() const { return m_debounce; }
    bool isSearchPending() const { return m_debounce->isActive(); }
    // Shows the text without searching for it.
    void setTextQuietly(const QString &text)
    {
        if (this->field()->text() == text)
            return;
        m_edited = false;
        m_debounce->stop();
        this->field()->setText(text);
    }

protected:
    QCoro::Task<void> requestOptions(QString text) override
    {
        // Asked at every edit and cursor move: only a keystroke counts.
        if (!m_edited)
            co_return;
        m_edited = false;
        if (text.size() < m_minLength)
            co_return;
        m_pendingText = text;
        m_debounce->start();
    }
    void selectAt(int index) override
    {
        // The chosen entry's text is no search.
        m_debounce->stop();
        m_edited = false;
        Base::selectAt(index);
    }

private:
    int m_minLength;
    QTimer *m_debounce = nullptr;
    bool m_edited = false; // a keystroke not yet asked for
    QString m_pendingText;
};

using DoctorOption = std::shared_ptr<const SalesDoctorSearchData>;

// The type-ahead box of a bill's prescribing doctor, by registration number
// or name. It edits the tab's doctor fields; "+ Create New Doctor" registers
// a doctor on the spot, who becomes the tab's doctor.
class DoctorSearchField : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 500;
    static constexpr int kMinSearchLength = 2;
    static constexpr int kMaxListHeight = 200;
    static const QString &regNoLabel(); // "Dr. Reg No."

    // width and height: the box's size, unbounded when absent. Outlined:
    // the bordered look with the label "Doctor"; otherwise a plain input
    // showing hintText.
    DoctorSearchField(std::shared_ptr<SalesTabModel> tab, std::optional<double> width = std::nullopt,
                      std::optional<double> height = std::nullopt, const QString &hintText = QString(),
                      bool useOutlinedStyle = false, QWidget *parent = nullptr);
    ~DoctorSearchField() override;

    // Brings the box in line with the tab: binds the tab's doctor focus
    // handle to this box, shows the registration number text, read-only and
    // disabled in view mode.
    void buildView();

    std::shared_ptr<SalesTabModel> tab() const { return m_tab; }
    QLineEdit *input() const;
    CommonSearchBase *searchBox() const;
    bool isSearchPending() const;

Q_SIGNALS:
    // "Dr. Reg No." after a doctor was chosen or created.
    void labelChanged(const QString &label);
    // The tab's doctor fields changed (a doctor chosen or registered).
    void doctorChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<QList<DoctorOption>> fetchDoctors();
    void onChosen(const DoctorOption &doctor);
    QCoro::Task<void> registerNewDoctor(QString typedText);
    QWidget *buildField(QLineEdit *field);
    QWidget *buildOptionsList(CommonSearchBase *box, CommonSearch<DoctorOption>::ChooseFn choose,
                              QList<DoctorOption> options);
    void updateOutline();

    std::shared_ptr<SalesTabModel> m_tab;
    QString m_hintText;
    bool m_outlined = false;
    SalesTypeAhead<DoctorOption> *m_box = nullptr;
    QFrame *m_outline = nullptr;
    std::shared_ptr<OptionsListScroll> m_listScroll = std::make_shared<OptionsListScroll>();
};
