#pragma once

#include "core/address/ContactRecognizer.h"
#include "core/common/Result.h"

#include <QDialog>

#include <functional>
#include <memory>

class QButtonGroup;

namespace Ui {
class RecognitionWindow;
}

namespace qsn {

class Downloader;

// Where the recognised fields go.
enum class MatchTarget { Receiver, Sender, BatchRow };

// What the recognition form hands over: the fields as the user corrected them, and the goods and remark texts when
// the user chose to hand them over.
struct MatchHandOver
{
    MatchTarget target = MatchTarget::Receiver;
    ContactFields fields;   // fields.remark is the remark box's text; fields.destination the destination box's text
    bool withGoods = false; // 作为物品内容 is ticked: goods holds the remark box's non-empty lines joined by "##"
    QString goods;
    bool withRemark = false; // 作为备注 is ticked: hand fields.remark over as the remark
};

// The recognition form: the user pastes an order text, corrects the proposed fields in combo boxes (each lists the
// alternatives found) and hands them over to the receiver or sender of the waybill form, or to the batch list's
// entry row.
class RecognitionWindow final : public QDialog
{
    Q_OBJECT
public:
    explicit RecognitionWindow(QWidget* parent = nullptr);
    ~RecognitionWindow() override;

    // Receives the hand-over (the waybill form or the batch list sets it before showing the form).
    void setHandOver(std::function<void(const MatchHandOver&)> handOver) { m_handOver = std::move(handOver); }
    // Batch mode: the sender button is off and the button that hands over without closing is shown.
    void setBatchMode(bool on);
    bool batchMode() const { return m_batchMode; }
    // Sends a feedback text and returns the message to show (by default through Downloader to the service site).
    void setFeedbackSender(std::function<Result<QString>(const QString& text)> sender)
    {
        m_feedbackSender = std::move(sender);
    }
    // Whether showing the form pastes the clipboard and recognises it at once (on by default).
    void setPasteOnShow(bool on) { m_pasteOnShow = on; }

    // ---- commands
    void pasteClipboard(); // btPasteClipboord
    void adjustText();     // btAdjustStr
    void doMatch();        // btDoMatch
    void match();          // btMatch: adjust, then recognise
    void loadExample();    // btExamples
    // btPasteToSJR / btPasteToFJR / btPasteNoClose. False when the hand-over was stopped (no name, no number).
    bool handOver(MatchTarget target, bool keepOpen = false);
    // Recognises the text already pasted and hands it over without showing the form (the waybill form's quick paste).
    bool quickPaste(MatchTarget target);
    void suggest(); // btSuggest: feedback of a failed recognition
    // The town list cleaner's counterpart here: runs the pattern of edtRep over the pasted text (newest match first).
    void testPattern();

    // The fields as the boxes show them now.
    ContactFields currentFields() const;
    const Recognition& lastRecognition() const { return m_last; }
    // The telephone and mobile numbers of the form's own samples.
    static QStringList sampleNumbers();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wireUp();
    void readOptions();
    void sourceKindChanged(int kind);
    ContactRecognizer recognizer() const;
    void showRecognition(const Recognition& r);
    void setEdtAddress(const QString& text);
    void provinceChanged();
    void noBigAreaClicked();
    void enterProvince();
    void enterCity();
    void enterTown();
    void loadSideList(int tab);
    void addRemarkToDictionary();
    void message(const QString& text, const QString& caption = {});

    std::unique_ptr<Ui::RecognitionWindow> ui;
    bool m_batchMode = false;
    bool m_pasteOnShow = true;
    std::function<void(const MatchHandOver&)> m_handOver;
    std::function<Result<QString>(const QString&)> m_feedbackSender;
    Recognition m_last;
    QString m_rememberedAddress;
    RegionIndex m_regions;
    QStringList m_sideLists[3];
    bool m_sideLoaded[3] = {false, false, false};

    QButtonGroup* m_kinds = nullptr; // the source kinds, by Kind
};

} // namespace qsn
