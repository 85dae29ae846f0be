#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace bench {

// The day the generated portfolio is seen from: months after it are not owed yet.
inline const QDate PORTFOLIO_TODAY(2026, 6, 30);

struct PortfolioCounts {
    int properties = 0;
    int tenants = 0;
    int contracts = 0;
    int rent_periods = 0;
    int payments = 0;
    int owed_months = 0;
    int duty_contracts = 0;
};

// The order the payments are stored in. A landlord enters them month by month, so on a
// real file the payments of one contract lie scattered over the whole table; a generator
// that writes them contract by contract hides every read that follows a contract.
enum class PaymentOrder { Date, Contract };

// How far back the portfolio goes. `Long`: every property let since 2010–2011 under two
// long leases (about 157 payments a contract). `Recent`: let since 2022–2023 under three-year
// leases and their renewals (about 43 payments a contract: the 1,000-contract portfolio then
// holds about 43,000 payments, the 4,000-contract one about 172,000).
enum class PortfolioHistory { Long, Recent };

const char* order_name(PaymentOrder order);
const char* history_name(PortfolioHistory history);
// Takes an argument "--history=long" or "--history=recent" out of the command line; long
// when none is given, empty when the value is neither.
std::optional<PortfolioHistory> take_history_argument(int& argc, char** argv);
// "date" or "contract" from the command line; empty for anything else.
std::optional<PaymentOrder> order_from(const char* text);
// Takes an argument "--order=date" or "--order=contract" out of the command line (so that
// Google Benchmark does not see it); date order when none is given, empty when the value
// is neither.
std::optional<PaymentOrder> take_order_argument(int& argc, char** argv);

// Points the data folder at `folder`, creates the database there and fills it with the
// same large portfolio on every run: by default 500 properties, 500 tenants, 1,000 contracts
// (two per property; `property_count` scales all three) from
// 2010 to 2026 (renewals of the same property and tenant, every increase kind under its
// old and new stored codes and some unmigrated labels, agreed periods, digital duty on a
// third) and their rent payments, full, split, partial, overpaid and missing, up to
// PORTFOLIO_TODAY, stored in `order` (by payment date unless told). Everything is written
// in one transaction with bound inserts, and no statistics are gathered, as on a user's file.
PortfolioCounts build_portfolio(const QString& folder, int property_count = 500,
                                PaymentOrder order = PaymentOrder::Date,
                                PortfolioHistory history = PortfolioHistory::Long);

struct ContractMonth {
    qint64 contract_id;
    QString month; // "MM/YYYY"
};

// Every month a contract owes: from its start month to the earlier of its end month and
// the month of `today`, contract by contract, oldest month first.
std::vector<ContractMonth> owed_contract_months(core::Connection& connection,
                                                const QDate& today = PORTFOLIO_TODAY);

} // namespace bench
