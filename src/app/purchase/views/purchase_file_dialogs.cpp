/*
 * Builds and opens the message boxes for an invoice workbook that cannot be imported. Both entry
 * functions fill the same card with different texts and pass empty values for the parts they do
 * not need. They start openAndRelease without waiting for it and return the dialog at once, so a
 * caller must not keep the plain pointer beyond the closing.
 */
#include "purchase/views/purchase_file_dialogs.h"

#include "core/utils/dialog_await.h"
#include "core/utils/fire_and_forget.h"
#include "purchase/controllers/excel_data_validator.h"
#include "widgets/buttons/raised_button.h"
#include "widgets/styles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The QPointer is taken by value, so the coroutine keeps its own copy across the wait. It is null
// afterwards if the dialog has been destroyed in the meantime, and then there is nothing left to
// release.
QCoro::Task<void> openAndRelease(QPointer<PurchaseImportMessageDialog> dialog)
{
    co_await awaitDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
}

QLabel *textLabel(const QString &text, const TextStyle &style, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    // Left to itself, QLabel guesses the format, and a message with tag-like characters could be
    // shown as rich text.
    label->setTextFormat(Qt::PlainText);
    style.applyTo(label);
    return label;
}

} // namespace

// An empty hint, bullet list or closing line adds no widget, so it leaves no gap in the column.
// The title and the lead are added in every case.
PurchaseImportMessageDialog::PurchaseImportMessageDialog(QWidget *context, const QString &title,
                                                         const QString &lead, const QString &hint,
                                                         const QStringList &bullets, const QString &more)
    : OverlayDialog(context)
{
    setObjectName(QStringLiteral("purchaseImportDialog"));
    // A stray click beside the card must not take the error list away before it is read.
    setDismissOnOutsideClick(false);
    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("purchaseImportCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector confines the background and the round corners to the card; a rule without it
    // would reach the labels inside too.
    card->setStyleSheet(QStringLiteral("#purchaseImportCard { background: white; border-radius: 12px; }"));
    card->setMaximumWidth(560);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(card);
    icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24));
    titleRow->addWidget(icon);
    TextStyle titleStyle;
    titleStyle.size = 18;
    titleStyle.weight = 700;
    titleRow->addWidget(textLabel(title, titleStyle, card, QStringLiteral("purchaseImportTitle")), 1);
    column->addLayout(titleRow);

    TextStyle bold;
    bold.weight = 700;
    column->addWidget(textLabel(lead, bold, card, QStringLiteral("purchaseImportLead")));
    if (!hint.isEmpty())
        column->addWidget(textLabel(hint, TextStyle(), card, QStringLiteral("purchaseImportHint")));
    for (const QString &bullet : bullets) {
        auto *line = new QHBoxLayout;
        TextStyle red;
        red.color = QColor(0xD3, 0x2F, 0x2F);
        red.weight = 700;
        auto *dot = textLabel(QStringLiteral("\u2022"), red, card, QStringLiteral("purchaseImportBullet"));
        dot->setWordWrap(false);
        // Aligned to the top, so the dot stays beside the first line when its message wraps over
        // several.
        line->addWidget(dot, 0, Qt::AlignTop);
        line->addWidget(textLabel(bullet, TextStyle(), card, QStringLiteral("purchaseImportMessage")), 1);
        column->addLayout(line);
    }
    if (!more.isEmpty()) {
        TextStyle italic;
        italic.italic = true;
        column->addWidget(textLabel(more, italic, card, QStringLiteral("purchaseImportMore")));
    }
    m_ok = new RaisedButton(QStringLiteral("OK"), card);
    m_ok->setObjectName(QStringLiteral("purchaseImportOk"));
    m_ok->setBackground(Styles::buttonStyle().background);
    TextStyle buttonText;
    buttonText.color = Qt::white;
    buttonText.weight = 700;
    m_ok->setLabelStyle(buttonText);
    m_ok->setMinimumWidth(100);
    m_ok->setAction([this] { accept(); });
    column->addWidget(m_ok, 0, Qt::AlignRight);
    setCard(card);
    // Focus given to the dialog lands on "OK", so the keyboard can close it straight away.
    setFocusProxy(m_ok);
}

namespace PurchaseFileDialogs {

// The count is taken from the full list, while the bullets are what shownMessages picks from it.
// With 23 errors the lead says 23 even if fewer are listed, and moreErrorsLine supplies the text
// for the rest.
PurchaseImportMessageDialog *showValidationErrors(QWidget *context, const QStringList &errors)
{
    auto *dialog = new PurchaseImportMessageDialog(
        context, QStringLiteral("Excel Validation Errors"),
        QStringLiteral("Found ") + QString::number(errors.size())
            + QStringLiteral(" validation error(s) in your Excel file:"),
        QStringLiteral("Please fix these errors in your Excel file and try uploading again."),
        ExcelDataValidator::shownMessages(errors), ExcelDataValidator::moreErrorsLine(errors));
    fireAndForget(openAndRelease(dialog), QStringLiteral("the row-check dialog of an invoice file"));
    return dialog;
}

PurchaseImportMessageDialog *showDamagedFile(QWidget *context)
{
    // The whole advice goes in as the lead and is therefore bold; hint, bullets and closing line
    // stay empty.
    auto *dialog = new PurchaseImportMessageDialog(
        context, QStringLiteral("Excel File Error"),
        QStringLiteral("The Excel file you uploaded appears to be damaged or corrupted. Please open the file in "
                       "Microsoft Excel or Google Sheets, re-save it as a new .xlsx file, and try uploading again. If "
                       "the problem persists, remove any special formatting or copy the data to a new workbook "
                       "before saving."),
        QString(), {}, QString());
    fireAndForget(openAndRelease(dialog), QStringLiteral("the damaged-workbook dialog"));
    return dialog;
}

} // namespace PurchaseFileDialogs
