#pragma once

#include "core/storage/CoinStore.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CurrencyDialog;
}

namespace qsn {

// The currency list: add, delete, change the code of and reorder the currencies of the coins table. The dialog
// works on a connection of its own, which stays usable after a database error (the error is shown).
class CurrencyDialog final : public QDialog
{
    Q_OBJECT
public:
    static inline const QString connectionName = QStringLiteral("TfrmCom.ADOConnection1");

    explicit CurrencyDialog(QWidget* parent = nullptr);
    ~CurrencyDialog() override;

    // Whether the dialog's connection opened.
    bool connected() const { return m_connected; }
    // Reads the currencies into both lists again; the chosen name stays chosen when it is still there.
    void loadCoins();

private:
    void nameChosen(int index);
    void codeChosen(int index);
    void btaddClick();
    void btdelClick();
    void btmodClick();
    void moveCoin(bool up);
    void btResetClick();
    QString chosenName() const;

    std::unique_ptr<Ui::CurrencyDialog> ui;
    CoinStore m_store;
    bool m_connected = false;
};

} // namespace qsn
