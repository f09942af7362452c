#pragma once

#include "core/models/error_provider.h"
#include "widgets/dialogs/overlay_dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

// Red circle with a white "!" of the given diameter.
class ErrorDot : public QWidget {
    Q_OBJECT
public:
    explicit ErrorDot(double diameter, QWidget *parent = nullptr);
    double diameter() const { return m_diameter; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double m_diameter;
};

// The numbered list of validation messages, at the window's top-left corner.
// It shows the list it was opened with and does not follow the provider.
class ErrorPopup : public OverlayDialog {
    Q_OBJECT
public:
    ErrorPopup(const QStringList &messages, QWidget *context);

    // Opens the popup over the context's window and waits until it closes.
    // The messages by value: the caller's list may be gone before it closes.
    static QCoro::Task<void> show(QWidget *context, QStringList messages);
    using QDialog::show;

    QStringList messages() const { return m_messages; }
    // Texts of the rows as shown: number and message.
    QList<QPair<QString, QString>> shownRows() const;
    QWidget *closeButton() const { return m_close; }
    QWidget *listArea() const { return m_list; }

protected:
    void layoutCard() override;

private:
    QStringList m_messages;
    QWidget *m_close = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_rows = nullptr;
};

// Small red marker beside a grid, shown only while the provider holds
// validation messages; a click opens the popup listing them. Takes no space
// while there are none.
class ErrorIndicatorIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr double kDiameter = 22;

    explicit ErrorIndicatorIcon(ErrorProvider *provider, QWidget *parent = nullptr);

    bool isMarkerShown() const;
    ErrorDot *dot() const { return m_dot; }
    // Opens the popup with the provider's present messages; nothing when there are none.
    void openPopup();

    QSize sizeHint() const override;

private:
    void refresh();
    QPointer<ErrorProvider> m_provider;
    ErrorDot *m_dot = nullptr;
};
