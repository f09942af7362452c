#pragma once

#include "widgets/app_icons.h"
#include "widgets/drafts/draft_row_info.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <type_traits>
#include <memory>

class QLabel;
class QToolButton;
class DropdownLayer;
class WarningDialog;

// The small drafts button of the screens that keep drafts. A click drops a
// panel under it with the drafts the screen has loaded; a click on a draft
// hands its position back, the cross on a draft asks for confirmation and lets
// the screen delete it. The list is the screen's own: after a successful
// delete the record the delete started with is removed from it. A row reads
// its record through draftRowInfo() (see draft_row_info.h); records need ==.
class DraftsDropDownWidget : public QWidget {
    Q_OBJECT
public:
    template <class T>
    using DeleteFn = std::function<QCoro::Task<bool>(T draft, QWidget *context)>;

    // `drafts` must outlive the widget (the screen's or a model's list).
    // height and width are the window's (or screen's) size the sizes derive from.
    template <class T>
    DraftsDropDownWidget(const QString &label, QList<T> *drafts, std::function<void(int)> onDraftSelected,
                         double height, double width, AppIcons::Kind icon, DeleteFn<T> onDeleteDraft,
                         std::function<void()> onRefresh = {}, QWidget *parent = nullptr)
        : DraftsDropDownWidget(label, std::type_identity_t<std::function<QList<T> *()>>([drafts] { return drafts; }),
                               std::move(onDraftSelected), height, width, icon, std::move(onDeleteDraft),
                               std::move(onRefresh), parent)
    {
    }
    // The list read anew each time it is used (null: no drafts), for a list
    // that may be replaced while the widget is shown (a new session's).
    template <class T>
    DraftsDropDownWidget(const QString &label, std::type_identity_t<std::function<QList<T> *()>> drafts,
                         std::function<void(int)> onDraftSelected, double height, double width, AppIcons::Kind icon,
                         DeleteFn<T> onDeleteDraft, std::function<void()> onRefresh = {}, QWidget *parent = nullptr)
        : DraftsDropDownWidget(label, std::move(onDraftSelected), height, width, icon, std::move(onRefresh), parent)
    {
        m_count = [drafts] {
            const QList<T> *list = drafts();
            return list ? int(list->size()) : 0;
        };
        m_info = [drafts](int i) { return draftRowInfo(drafts()->at(i)); };
        m_prepareDelete = [drafts, onDeleteDraft](int i) {
            PendingDelete pending;
            const QList<T> *list = drafts();
            if (!list || i < 0 || i >= list->size())
                return pending;
            auto record = std::make_shared<T>(list->at(i));
            if (onDeleteDraft)
                pending.run = [record, onDeleteDraft](QWidget *context) { return onDeleteDraft(*record, context); };
            // The screen may have reloaded the list meanwhile: remove the record
            // wherever it now stands, nothing when it is gone.
            pending.remove = [drafts, record] {
                QList<T> *now = drafts();
                const qsizetype at = now ? now->indexOf(*record) : -1;
                if (at >= 0)
                    now->removeAt(at);
            };
            return pending;
        };
    }
    ~DraftsDropDownWidget() override;

    bool isOpen() const { return m_isOpen; }
    QString label() const { return m_label; }
    int draftCount() const { return m_count ? m_count() : 0; }

    QLabel *labelWidget() const { return m_labelWidget; }
    QLabel *arrowLabel() const { return m_arrow; }
    QToolButton *refreshButton() const { return m_refresh; }
    DropdownLayer *panelLayer() const;
    QWidget *panel() const;
    // Rows of the open panel, in list order; their close buttons.
    QList<QWidget *> rows() const { return m_rows; }
    QList<QToolButton *> deleteButtons() const { return m_deleteButtons; }
    QLabel *noDraftsLabel() const { return m_noDrafts; }
    // The delete confirmation while it is open.
    WarningDialog *confirmDialog() const;
    bool arrowPointsUp() const { return m_isOpen; }

    void showOverlay();
    void removeOverlay();
    // The list changed: redraw an open panel.
    void refreshList();

    void selectDraft(int index);
    void deleteDraft(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Escape anywhere in the window closes the open list.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct PendingDelete {
        std::function<QCoro::Task<bool>(QWidget *)> run;
        std::function<void()> remove;
    };

    DraftsDropDownWidget(const QString &label, std::function<void(int)> onDraftSelected, double height,
                         double width, AppIcons::Kind icon, std::function<void()> onRefresh, QWidget *parent);
    void toggle();
    void updateArrow();
    QWidget *buildPanel();
    QWidget *buildRow(int index);
    QCoro::Task<void> runDelete(int index);

    QString m_label;
    std::function<void(int)> m_onDraftSelected;
    double m_height;
    double m_width;
    AppIcons::Kind m_icon;
    std::function<void()> m_onRefresh;
    std::function<int()> m_count;
    std::function<DraftRowInfo(int)> m_info;
    std::function<PendingDelete(int)> m_prepareDelete;

    bool m_isOpen = false;
    QLabel *m_labelWidget = nullptr;
    QLabel *m_arrow = nullptr;
    QToolButton *m_refresh = nullptr;
    QPointer<DropdownLayer> m_layer;
    QList<QWidget *> m_rows;
    QList<QToolButton *> m_deleteButtons;
    QLabel *m_noDrafts = nullptr;
    QPointer<WarningDialog> m_confirm;
};
