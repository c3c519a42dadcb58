#pragma once

#include "core/common/Prompter.h"
#include "core/common/Result.h"
#include "core/print/PageLayout.h"
#include "core/print/PrintSurface.h"

#include <QHash>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

namespace qsn::cli {

// Messages of the print engine go to standard error; questions are answered No. Remembers whether it said anything,
// so that a command that printed with complaints does not end as a success.
class StreamPrompter final : public Prompter
{
public:
    explicit StreamPrompter(QTextStream& err) : m_err(err) {}
    void message(const QString& text, const QString&, Icon) override
    {
        m_err << text << "\n";
        m_spoke = true;
    }
    bool ask(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
    std::optional<QString> input(const QString&, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    bool spoke() const { return m_spoke; }

private:
    QTextStream& m_err;
    bool m_spoke = false;
};

// Field values from a JSON object file: item name (any case) → text; numbers and booleans as text.
// Keys are stored in upper case.
Result<QHash<QString, QString>> readFieldValues(const QString& fileName);

// The values as the fields of a waybill of this bill type: a tick box prints the check mark when its value is
// ticked (anything but empty, "0" or "false"), nothing otherwise; a field without a value prints nothing.
FieldSource fieldSourceOf(const QHash<QString, QString>& values, const BillPrintData& bill, const QString& checkMark);

// Where a printing command's pages go: a PDF file, or a print queue that must exist (else a message on err and
// nothing).
std::unique_ptr<PrintSurface> openOutput(const QString& pdf, const QString& queue, QTextStream& err);

// Runs a printing command in the program folder of --home (missing: usage error 2): fonts mapped, messages of the
// program to err through a StreamPrompter, the database closed afterwards.
int runInProgramFolder(const QStringList& args, QTextStream& err, const std::function<int(StreamPrompter&)>& command);

} // namespace qsn::cli
