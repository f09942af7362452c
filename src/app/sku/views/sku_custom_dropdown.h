#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <functional>

// The compact choice box of the upload grid's trade-status and GST cells:
// 35 high, no underline, items of size 12 and 30 high, at most 150 open.
// An empty value shows no choice. A choice is shown at once and handed on.
class SkuCustomDropdown : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kHeight = 35;
    static constexpr int kItemHeight = 30;
    static constexpr int kMenuHeight = 150;
    static constexpr int kFontSize = 12;

    SkuCustomDropdown(QStringList items, std::function<void(QString)> onChosen, const QString &value, int width,
                      QWidget *parent = nullptr);

    // Shows the value (one of the items) or nothing for an empty or unknown text.
    void setValue(const QString &value);
    QString value() const;

private:
    std::function<void(QString)> m_onChosen;
};
