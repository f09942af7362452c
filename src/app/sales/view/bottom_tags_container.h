#pragma once

#include "widgets/app_icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class SalesTabModel;

// One status tag of the bill grid's foot bar: a white rounded box framed in
// the tag's colour holding the icon (when shown) and the text, both in
// that colour.
class BottomTagsContainer : public QWidget {
    Q_OBJECT
public:
    // What one tag shows.
    struct Tag {
        QString text;
        AppIcons::Kind icon = AppIcons::Kind::Check;
        QColor color;
        bool showIcon = false;
        bool operator==(const Tag &other) const = default;
    };

    // height, width: the window's.
    BottomTagsContainer(double height, double width, AppIcons::Kind icon, const QString &text, const QColor &color,
                        bool showIcon, QWidget *parent = nullptr);
    BottomTagsContainer(double height, double width, const Tag &tag, QWidget *parent = nullptr);

    // The tags a bill shows, in order: its payment status, an attached
    // prescription and what the customer saved.
    static QList<Tag> tagsFor(const SalesTabModel &tab);

    Tag tag() const { return m_tag; }
    QLabel *textLabel() const { return m_text; }
    // Null when the icon is switched off.
    QLabel *iconLabel() const { return m_icon; }

    static constexpr QRgb kCreditColor = 0xFFD08344;
    static constexpr QRgb kPartialColor = 0xFFB4A076;
    static constexpr QRgb kPaidColor = 0xFF34A0A4;
    static constexpr QRgb kPrescriptionColor = 0xFFA67B5B;
    static constexpr QRgb kSavedColor = 0xFF769B64;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tag m_tag;
    QLabel *m_text = nullptr;
    QLabel *m_icon = nullptr;
};
