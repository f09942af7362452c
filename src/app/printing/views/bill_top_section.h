#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class AbstractPrintDataModel;

// Store and party of a bill on screen: the store block, a black divider and
// the party block. Every box is a fraction of the window the bill is shown
// in (windowSize); values are read once, when the section is built.
class BillTopSection : public QWidget {
    Q_OBJECT
public:
    BillTopSection(const QString &billType, const AbstractPrintDataModel &printModel, QSize windowSize,
                   QWidget *parent = nullptr);

    // One label-and-value row, in pixels; nothing at all (null) when the
    // value is blank.
    QWidget *rowDetailsWidget(const QString &label, const QString &value, double labelWidth, double labelHeight,
                              double valueWidth, double valueHeight, bool makeBold = false) const;

private:
    QWidget *storeBlock() const;
    QWidget *partyBlock(const AbstractPrintDataModel &printModel) const;
    // A row whose label and value boxes are those of a dimension cell.
    QWidget *cellRow(const QString &label, const QString &value, int row, int column, bool makeBold = false) const;

    QString m_billType;
    double m_w;
    double m_h;
};
