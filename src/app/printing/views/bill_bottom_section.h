#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class AbstractPrintDataModel;

// Message line, GST summary and terms on the left; totals and signature on
// the right. The layout follows the bill's own flags (return, purchase,
// auxiliary); values are read once, when the section is built.
class BillBottomSection : public QWidget {
    Q_OBJECT
public:
    BillBottomSection(const AbstractPrintDataModel &printModel, QSize windowSize, QWidget *parent = nullptr);

    // The line under the item table: the savings message where the store
    // shows it on a sale, the greeting otherwise.
    static QString messageLineText(const AbstractPrintDataModel &printModel);

private:
    QWidget *leftBlock(const AbstractPrintDataModel &printModel) const;
    QWidget *rightBlock(const AbstractPrintDataModel &printModel) const;
    QWidget *terms(double height) const;

    double m_w;
    double m_h;
};

// One totals row: the label with ":" and the value, each in a box sized from
// width and height (the window's), centred.
QWidget *paymentTextWidget(const QString &label, const QString &value, double width, double height,
                           bool makeBold = false);
