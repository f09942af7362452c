#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// One row of the SKU bulk upload: ten text values, the medicine's name in the
// store's old system, the skip flag sent with the row, and the text of its SKU
// Name cell. The row has no name of its own: assignSku() and updateSkuName()
// compose the cell from product, variant, strength and pack.
class Sku {
public:
    // The ten values, in the order of their keys.
    enum class Field { company, product, variant, strength, pack, salt, tradeStatus, package, hsn, GST };
    static constexpr int kFieldCount = 10;

    // "company", "product", "variant", "strength", "pack", "salt",
    // "tradeStatus", "package", "hsn", "GST".
    static QString key(Field field);
    static std::optional<Field> fieldOfKey(QStringView key);

    Sku() = default;
    Sku(QString company, QString product, QString variant, QString strength, QString pack, QString salt,
        QString tradeStatus, QString package, QString hsn, QString GST, QString sourceMedicineName = {},
        QString skipNewSkuCreation = QStringLiteral("false"));

    QString value(Field field) const { return m_values[static_cast<int>(field)]; }
    // An unknown key gives the empty text.
    QString value(QStringView key) const;
    void setValue(Field field, QString text) { m_values[static_cast<int>(field)] = std::move(text); }
    bool setValue(QStringView key, QString text);

    QString sourceMedicineName() const { return m_sourceMedicineName; }
    QString skipNewSkuCreation() const { return m_skipNewSkuCreation; }

    // The SKU Name cell: what was composed last or typed since.
    QString skuNameText() const { return m_skuNameText; }
    void setSkuNameText(QString text) { m_skuNameText = std::move(text); }

    // Brings the cells back to the values: the name is composed again.
    void assignSku();
    // Composes the name from product, variant, strength and pack, each
    // non-empty one joined by one space, no blank before the first; puts it
    // into the SKU Name cell and returns it.
    QString updateSkuName();
    // The composition alone.
    static QString composeName(const QString &product, const QString &variant, const QString &strength,
                               const QString &pack);

    bool operator==(const Sku &other) const = default;

private:
    std::array<QString, kFieldCount> m_values;
    QString m_sourceMedicineName;
    QString m_skipNewSkuCreation = QStringLiteral("false");
    QString m_skuNameText;
};
