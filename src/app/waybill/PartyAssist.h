#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QWidget;

namespace qsn {

class WaybillForm;
struct Person;

// The help the waybill form gives while its sender and receiver are entered: the default sender, picking a party
// from the address book (the red circles), the lookup of a typed company name or shortcut code, the rules that put
// the mobile number into the telephone field, the province, city and town lists over their fields, and the
// receiver's destination site and destination code. Owned by the form; it works on the form's fields by name.
class PartyAssist final : public QObject
{
    Q_OBJECT
public:
    enum class Party { Sender, Receiver };

    explicit PartyAssist(WaybillForm& form);
    ~PartyAssist() override;

    // What the form does once it is open: with the option 启用默认寄件人 the default sender is filled in; opened by
    // the user without one, the user is asked whether to set one now.
    void formOpened(bool openedByUser);
    // Fills the sender block from the address book's default sender. True when there was one to fill in; false
    // too when the option is off or the program is ending.
    bool loadDefaultSender();

    // Open the address book to choose the sender or the receiver; the choice is written into the form's fields.
    void callSenderSelect();
    void callReceiverSelect();

    // The company name a typed shortcut code stands for (助记码 of the address book, "*" as a wild card); the text
    // itself when no code matches. A database error is shown and the text kept.
    QString getContentByShortcutKey(const QString& text);

    // Sets the receiver's destination code from a region text and a province, as the option 含省 wants it.
    void setReceiverDestination(const QString& area, const QString& province);

    // The form has applied a bill type's layout: the red circles follow their fields.
    void layoutApplied();

    // Fills a party's fields from an address-book entry, as a typed company name that is found does.
    void fillParty(Party party, const Person& person);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Names
    {
        QString company, contact, phone, mobile, province, city, town, address, zip, country;
    };
    enum class Region { Province, City, Town };

    static const Names& names(Party party);
    void callSelect(Party party);
    void companyTyped(Party party);
    void applyPhoneRules(Party party);
    void copyMobileIntoEmptyPhone(Party party);
    void receiverRegionChanged(Region changed);
    void recomputeSite(bool cityChanged);
    void recomputeCode();
    void openCompanyOverlay(Party party);
    void leaveCompanyOverlay(Party party);
    void openRegionOverlay(Party party, Region region);
    void leaveRegionOverlay(Region region);
    bool shown(const QString& field) const;
    bool isChecked(const QString& option) const;
    QPushButton* makeCircle(const QString& name, const QString& tip, Party party);
    // 打印大头笔: the destination code box shown as the layout places it, or hidden (and then not printed).
    void showBigArea(bool show);
    // The sender's fields as they are now (to tell whether the user changed what the default sender filled in).
    QStringList senderValues() const;
    // The address book changed its default sender: a sender block still as the old default filled it takes the new.
    void defaultSenderChanged();

    WaybillForm& m_form;
    QPushButton* m_shpHKR = nullptr;
    QPushButton* m_shpskr = nullptr;
    QComboBox* m_cbHKR = nullptr;
    QComboBox* m_cbSKR = nullptr;
    QComboBox* m_cbS = nullptr;
    QComboBox* m_cbXS = nullptr;
    QComboBox* m_cbQXZ = nullptr;
    Party m_regionParty = Party::Receiver; // whose province, city or town list is open
    bool m_picked = false;                 // the address book pressed _btSelectAction
    bool m_bigAreaWarned = false;          // the layout without a code box was named once
    QStringList m_defaultSenderValues;     // the sender's fields as the default sender last filled them
};

} // namespace qsn
