#pragma once

#include "core/records/bin.h"

#include <QString>

#include <functional>

class QWidget;

namespace ui {

class Dialogs;

// How a page's deletion into the bin ended.
struct BinDeletion {
    enum class Outcome {
        Moved,     // the record and what it takes are in the bin
        Cancelled, // the landlord answered no
        Blocked,   // the page's own rule refused it before asking
        Vanished,  // the record was gone already
        Failed,    // the database refused; `error` says why
    };
    Outcome outcome = Outcome::Cancelled;
    core::BinContents contents;
    QString error;
};

// The one deletion flow of the record pages: reads what the deletion takes with it, lets
// `blocked` refuse (the page then explains), and asks once: `question`, then what goes with
// it ("Μαζί φεύγουν: 3 πληρωμές, 1 συνημμένο.") and where it goes (the Bin, from where it
// can be restored). Only a yes moves anything. Texts arrive in the current language.
BinDeletion delete_into_bin(QWidget* parent, Dialogs& dialogs, core::BinKind kind, qint64 id,
                            const QString& title, const QString& question,
                            const std::function<bool(const core::BinContents&)>& blocked = {});

} // namespace ui
