#pragma once

#include "core/storage/CoinStore.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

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
    void buildUi();
    void nameChosen(int index);
    void codeChosen(int index);
    void btaddClick();
    void btdelClick();
    void btmodClick();
    void moveCoin(bool up);
    void btResetClick();
    QString chosenName() const;

    CoinStore m_store;
    bool m_connected = false;
    QComboBox* m_cbBiz = nullptr;
    QComboBox* m_cbBzCode = nullptr;
    QLineEdit* m_edBz = nullptr;
    QLineEdit* m_edJm = nullptr;
};

} // namespace qsn
