#pragma once

#include "screens/page.h"
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "core/documents/receipts.h"

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace ui {

class DateEntry;
class RecordChooser;
class Dialogs;
struct PageContext;

// The contract number of a drop-down text: the digits right after the first "#" that is
// directly followed by digits; none without such a "#".
std::optional<qint64> resolve_contract_id(const QString& text);

// Simple receipts: a PDF for any amount a tenant hands over outside the rent. Nothing is
// stored; each receipt is a new file in the Receipts folder, opened when written. Under the
// form, the payment receipts issued (stored with their numbers), to open or send by e-mail.
class ReceiptsPage : public QWidget, public KeptPage {
    Q_OBJECT
public:
    ReceiptsPage(const PageContext& context, QWidget* parent = nullptr);
    // Reads the file again into the page as it stands (see KeptPage).
    bool refresh_page() override;

    void load_contracts();
    void generate_receipt();
    // The payment receipts issued, newest first, in the list under the form.
    void load_issued_receipts();
    // The selected issued receipt opened (made again when its file went), or sent by e-mail
    // to its tenant through the one send flow.
    void open_issued_receipt();
    void send_issued_receipt();
    QListWidget* issued_list() const { return m_issued; }

    // Contract labels in the chooser's order.
    QStringList contract_choices() const { return m_contract_choices; }
    RecordChooser* contract_chooser() const { return m_contract; }
    QLabel* status_label() const { return m_status; }

private:
    void build();
    void warn(const QString& text, QWidget* focus);
    const core::IssuedReceipt* selected_receipt();
    // The tenant name and property label of a contract; none when it is no longer there.
    // Database failures (core::DbError) pass through.
    std::optional<QPair<QString, QString>> contract_parties(qint64 contract_id);

    Dialogs& m_dialogs;
    QStringList m_contract_choices;

    RecordChooser* m_contract = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_amount_label = nullptr;
    QLineEdit* m_amount = nullptr;
    DateEntry* m_date = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_status = nullptr;
    QListWidget* m_issued = nullptr;
    std::vector<core::IssuedReceipt> m_issued_receipts;
};

} // namespace ui
