#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>

class AbstractPrintDataModel;
class BillBottomSection;
class BillGridSection;
class BillTopSection;
class PreviewIconButton;
class QScrollArea;
class QVBoxLayout;

// Full-window preview of a printable bill, as the on-screen sections draw
// it, with four buttons: print, share through WhatsApp, open as PDF, close.
// Arrows move along the buttons (wrapping), Escape closes, Enter or Space
// presses the focused button; the page opens with Print focused.
// One action runs at a time: a press while one runs does nothing. A failed
// action is logged and named in a warning flash bar; the page stays usable.
class CommonStructurePrint : public QWidget {
    Q_OBJECT
public:
    enum Button { PrintButton, WhatsappButton, PdfButton, CloseButton };

    // printModel must not be null.
    CommonStructurePrint(QString billType, std::shared_ptr<const AbstractPrintDataModel> printModel,
                         QWidget *parent = nullptr);
    ~CommonStructurePrint() override;

    // Pushes a preview of the bill on the application's page stack; null
    // (and logged) without a page stack or a bill.
    static CommonStructurePrint *open(const QString &billType,
                                      std::shared_ptr<const AbstractPrintDataModel> printModel);

    QString billType() const { return m_billType; }
    std::shared_ptr<const AbstractPrintDataModel> printModel() const { return m_printModel; }

    // Print, WhatsApp, PDF, close.
    QList<PreviewIconButton *> buttonRing() const { return m_buttonRing; }
    PreviewIconButton *button(Button which) const { return m_buttonRing.value(which); }
    int currentButtonIndex() const { return m_currentButtonIndex; }
    bool isActionRunning() const { return m_actionRunning; }

    BillTopSection *topSection() const { return m_top; }
    BillGridSection *gridSection() const { return m_grid; }
    BillBottomSection *bottomSection() const { return m_bottom; }

    // Brings the sheet up to date with the page's size and the bill.
    void buildView();

Q_SIGNALS:
    // After each print, share or PDF action has ended, whatever its outcome.
    void actionFinished(int button);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _moveFocus(bool forward);
    void press(Button which);
    void closePage();

    static QCoro::Task<void> runAction(QPointer<CommonStructurePrint> self, Button which, QString billType,
                                       std::shared_ptr<const AbstractPrintDataModel> printModel);
    static QCoro::Task<void> _printBill(QPointer<CommonStructurePrint> self, QString billType,
                                        std::shared_ptr<const AbstractPrintDataModel> printModel);
    static QCoro::Task<void> _shareBill(QPointer<CommonStructurePrint> self, QString billType,
                                        std::shared_ptr<const AbstractPrintDataModel> printModel);
    static QCoro::Task<void> _openPdfBill(QPointer<CommonStructurePrint> self, QString billType,
                                          std::shared_ptr<const AbstractPrintDataModel> printModel);

    QString m_billType;
    std::shared_ptr<const AbstractPrintDataModel> m_printModel;
    QList<PreviewIconButton *> m_buttonRing;
    int m_currentButtonIndex = 0;
    bool m_actionRunning = false;
    bool m_shownOnce = false;
    QSize m_builtSize;

    QVBoxLayout *m_pageLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_buttonRow = nullptr;
    QWidget *m_sheet = nullptr;
    QScrollArea *m_sheetScroll = nullptr;
    BillTopSection *m_top = nullptr;
    BillGridSection *m_grid = nullptr;
    BillBottomSection *m_bottom = nullptr;
};
