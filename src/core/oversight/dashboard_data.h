#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace core {

// A contract that ends within the next 30 days (today included).
struct ExpiringContract {
    qint64 contract_id = 0;
    QString property; // "{code} - {address}"
    QString tenant;   // full name
    QDate end_date;
    bool operator==(const ExpiringContract&) const = default;
};

// One owed month with money still missing.
struct OverdueItem {
    qint64 contract_id = 0;
    QDate month; // first day
    QString month_text;
    QString property;
    QString tenant;
    double expected = 0.0;
    double paid = 0.0;
    double balance = 0.0; // expected minus paid in whole cents, above zero
    bool partial = false; // something was paid
    bool operator==(const OverdueItem&) const = default;
};

struct TopProperty {
    QString property;
    double amount = 0.0;
    bool operator==(const TopProperty&) const = default;
};

// How many overdue months the start page lists; the figures count every one.
inline constexpr int OVERDUE_ITEMS_KEPT = 10;

// The figures of the start page, all seen on one state of the database.
struct DashboardData {
    int total_properties = 0;
    int rented_properties = 0;
    int active_contracts = 0;
    double expected_current_month = 0.0;
    double received_current_month = 0.0;
    // What is owed today, as the reminders count it: the open months of the running leases
    // (their "Υπόλοιπο μισθωμάτων") plus the arrears of the ended ones ("Οφειλές ληγμένων").
    double outstanding_total = 0.0;
    int partial_count = 0;
    int unpaid_count = 0;
    // End date earliest first; ties newest contract first.
    std::vector<ExpiringContract> expiring_contracts;
    // The first OVERDUE_ITEMS_KEPT overdue months in this order: month oldest first, then
    // balance smallest first; ties newest contract first.
    std::vector<OverdueItem> overdue_items;
    // Every overdue month, counted whole (overdue_items keeps only the first of them).
    int overdue_count = 0;
    // Largest amount first, at most five.
    std::vector<TopProperty> top_properties;
    // The current month and the five before it, oldest first ("Jan", "Feb", ...).
    QStringList monthly_chart_labels;
    std::vector<double> monthly_chart_values;
    // False when reading stopped at a failure: the figures are those reached until then.
    bool complete = true;
    QString failure;
    bool operator==(const DashboardData&) const = default;
};

// Gathers every figure on one connection and one month ledger, with today from the clock.
// Never throws: a failure leaves the remaining figures at their initial values and is
// reported through `complete` and `failure`.
DashboardData load_dashboard_data();
// The same on `connection` (in a read transaction of its own unless it holds one), for
// `today` and the chart's names in `language`; kept between calls while the file is unchanged
// (core/oversight/kept_figures.h). Throws when the read transaction cannot begin.
DashboardData load_dashboard_data(Connection& connection, const QDate& today,
                                  const QString& language);

// Received as a percentage of expected for the current month; 0 when nothing is expected.
double collection_rate(const DashboardData& data);

// Rented properties as a percentage of all; 0 when there are none.
double occupancy_rate(int rented, int total);

// The English three-letter name of a month (1 to 12), the same in both languages.
QString month_abbreviation(int month);

} // namespace core
