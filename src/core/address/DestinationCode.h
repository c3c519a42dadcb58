#pragma once

#include <QString>

// The receiver's destination site (目的站) and destination code (大头笔) as the waybill form and the batch list
// compute them from the receiver's province, city and town, and the rules that put the mobile number into the
// telephone field. Pure functions; widths are in width units (a Chinese character counts 2).
namespace qsn::DestinationCode {

// The destination site of a receiver: the city, or city and town together when the town is itself a city
// (泉州市 + 石狮市 → 泉州市石狮市; 泉州市 + 丰泽区 → 泉州市).
QString destinationSite(const QString& city, const QString& town);

// The region text the code is made from: the province without its first 省 and with autonomous-region names
// shortened, the city with autonomous-prefecture names shortened, and the town, separated by blanks.
struct RegionText
{
    QString area;     // "province city town"
    QString province; // the shortened province
};
RegionText regionText(const QString& province, const QString& city, const QString& town);

// The destination code of a region text. A text narrower than 14 units always carries the province; a wider one
// only when withProvince is set (the option 含省). The province is put in front when the text lacks it and it is
// narrower than 9 units; left out, it is removed from the text, and without a province the text is cut down to
// city and district. A 省 within the first 7 units is dropped, a leading "," too.
QString bigArea(const QString& area, const QString& province, bool withProvince);

// The destination code of a receiver's province, city and town, as the waybill form, the batch print, the batch
// list and the address book all give it: bigArea of the regionText.
QString code(const QString& province, const QString& city, const QString& town, bool withProvince);
// The destination code of a code already written as one text ("陕西西安市雁塔区", "山东青岛市,市南区", typed or
// imported): when the text is a region and nothing else, it is split and given in the same form as code(); any
// other text (a courier's own sorting code) stays as written, without stray commas.
QString codeFromText(const QString& text, bool withProvince);

// A street address with the province, city and town in front (in that order, blank-separated), each only when
// the address does not hold it already, as a party taken from the address book gets it on a bill type that shows
// no province or city field. A municipality is named once (北京市 北京市 海淀区 → 北京市 海淀区). The one rule for
// the sender and the receiver, the form, the batch and the address book.
QString addressWithRegion(const QString& province, const QString& city, const QString& town, const QString& address);

// The telephone with the mobile number added as the option 合并手机到电话 does it: an empty telephone becomes the
// mobile, one that does not hold the mobile yet gets "\" + mobile at its end.
QString mergeMobile(const QString& phone, const QString& mobile);
// Takes the first "\" + mobile out of the telephone again.
QString unmergeMobile(const QString& phone, const QString& mobile);

} // namespace qsn::DestinationCode
