#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace qsn {

// A read-only, in-memory view of the region table for the recognizer: which province a city belongs to. Built once
// from the table's rows; safe to share between threads once built.
class RegionIndex final
{
public:
    struct Row
    {
        QString province; // as stored: 湖南省, 北京, 内蒙古
        QString city;
        QStringList towns;
    };

    RegionIndex() = default;
    explicit RegionIndex(const QList<Row>& rows);

    bool isEmpty() const { return m_cityProvinces.isEmpty(); }

    // The provinces, as the splitter writes them (湖南省, 北京市, 内蒙古), that have a city of this name. The name is
    // also found without its last 市 (长沙 finds 长沙市). Empty when the city is unknown.
    QStringList provincesOfCity(const QString& city) const;
    // The city's name as stored (长沙 gives 长沙市) when exactly one province has it; empty otherwise.
    QString storedCityName(const QString& city) const;
    // Yes when the name is a province of the table in any usual spelling (湖南, 湖南省, 北京市, 广西壮族自治区 …).
    bool isProvince(const QString& name) const;
    // The towns of a city (any spelling of its province, the city with or without its last 市).
    QStringList townsOf(const QString& city) const;

    struct Found
    {
        qsizetype position = -1; // in the text searched
        QString city;            // as stored
        QString province;        // as written
    };
    // The leftmost full city name (as stored, e.g. 东莞市) of the table in a text that belongs to one province only;
    // position -1 when none occurs.
    Found findCity(QStringView text) const;

    // How the splitter writes a stored province: the municipalities take 市 (北京 → 北京市), others stay.
    static QString provinceAsWritten(const QString& stored);
    // The key under which a province is known: without 省, 市 and the autonomous-region words (广西壮族自治区 → 广西).
    static QString provinceKey(const QString& name);

private:
    static QString cityKey(const QString& name);
    QHash<QString, QStringList> m_cityProvinces; // city key → provinces as written
    QHash<QString, QString> m_cityNames;         // city key → stored name (first seen)
    QHash<QString, QStringList> m_cityTowns;     // city key → towns
    QStringList m_fullCityNames;                 // stored names of cities found in one province only
    QSet<QString> m_provinceKeys;
};

} // namespace qsn
