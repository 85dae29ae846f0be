/*
 * Turns one deletion request into a single result value: each step either returns early with its
 * own outcome or lets the next one run, so the record is moved only in the last step. The contents
 * are read first because both the page's rule and the question's text depend on them. A
 * core::DbError thrown at any step ends as Failed with its message instead of reaching the page.
 */
#include "screens/common/bin_delete.h"

#include "app/dialogs.h"
#include "base/i18n.h"
#include "database/sqlite.h"

namespace ui {

BinDeletion delete_into_bin(QWidget* parent, Dialogs& dialogs, core::BinKind kind, qint64 id,
                            const QString& title, const QString& question,
                            const std::function<bool(const core::BinContents&)>& blocked) {
    BinDeletion result;
    try {
        const std::optional<core::BinContents> contents = core::deletion_contents(kind, id);
        if (!contents) {
            result.outcome = BinDeletion::Outcome::Vanished;
            return result;
        }
        result.contents = *contents;
        if (blocked && blocked(*contents)) {
            result.outcome = BinDeletion::Outcome::Blocked;
            return result;
        }
        QString text = question;
        if (!contents->empty())
            text +=
                "\n\n" + core::tr_text("Μαζί φεύγουν: %1.").arg(core::bin_contents_text(*contents));
        text += "\n\n" + core::tr_text("Θα μπει στον Κάδο, από όπου μπορεί να επανέλθει "
                                       "(Ρυθμίσεις → Κάδος).");
        // A no needs no assignment: the result still holds its default outcome, Cancelled.
        if (!dialogs.ask_yes_no(parent, title, text))
            return result;
        // The record may disappear while the question is open, so a move that returns false also
        // counts as Vanished.
        result.outcome = core::move_to_bin(kind, id) ? BinDeletion::Outcome::Moved
                                                     : BinDeletion::Outcome::Vanished;
    } catch (const core::DbError& error) {
        result.outcome = BinDeletion::Outcome::Failed;
        result.error = error.message();
    }
    return result;
}

} // namespace ui
