#pragma once

#include "database/sqlite.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace core {

// The owners of the properties and their shares. The first owner (id 1) is the landlord of
// the settings page; its details are those settings (`owner_name`, `owner_tax_number`,
// `owner_address`), so writing them here writes the settings. A property without stored
// shares belongs wholly to the first owner.

inline constexpr qint64 FIRST_OWNER_ID = 1;

// Shares are kept in hundredths of a percent: 10000 is 100,00 %.
inline constexpr int WHOLE_SHARE = 10000;
// Reads a share typed as "50", "33,33" or "33.34" (at most two decimals, above 0 and at most
// 100); absent otherwise.
std::optional<int> parse_share(const QString& text);
// "50,00 %" / "33,33 %" in the Greek form of percentages.
QString share_text(int share);
// True when the shares are each above zero and add up to exactly 100,00 %.
bool shares_are_whole(const QVector<int>& shares);
// Splits `total_cents` among owners by `shares` (which must be whole) so that the parts add up
// to the total to the cent: each owner first gets the share rounded down, and the cents left go
// one by one to the largest shares, ties to the owner listed first. A negative total is split
// as its amount and given back negative.
QVector<qint64> split_by_shares(qint64 total_cents, const QVector<int>& shares);


struct Owner {
    qint64 id = 0;
    QString name;
    QString tax_number;
    QString address;
};

// One owner's part of a property, in hundredths of a percent (10000 = 100,00 %).
struct OwnerShare {
    qint64 owner_id = 0;
    int share = 0;
};

// Every owner, the first owner first, then in the order of addition.
QVector<Owner> get_owners();
QVector<Owner> get_owners(Connection& connection);
// Adds an owner and returns its id; std::invalid_argument for an empty name.
qint64 add_owner(const Owner& owner);
// Updates an owner's details (the first owner's go to the settings); std::invalid_argument
// for an empty name of an owner other than the first, or an unknown owner.
void update_owner(const Owner& owner);
// Deletes an owner who holds no share and bears no expense; std::invalid_argument otherwise
// (the first owner is never deleted).
void delete_owner(qint64 owner_id);

// The shares of a property, by owner id; the first owner with 100,00 % when none are stored.
QVector<OwnerShare> get_property_shares(qint64 property_id);
// Every property's stored shares (properties without stored shares are absent).
QHash<qint64, QVector<OwnerShare>> get_all_property_shares(Connection& connection);
// The shares of a property given its stored ones (absent: the first owner wholly).
QVector<OwnerShare> shares_or_first_owner(const QVector<OwnerShare>& stored);
// Replaces the shares of a property in one transaction. Refused with std::invalid_argument,
// nothing changed, unless every owner exists, appears once, holds more than zero and the
// shares add up to exactly 100,00 %.
void set_property_shares(qint64 property_id, const QVector<OwnerShare>& shares);

} // namespace core

namespace core {

// What matches a property to the tax authority's records, beside its ΑΤΑΚ (registry code).
struct PropertyTaxIds {
    QString electricity_supply_number;
    QString kaek;
};
PropertyTaxIds get_property_tax_ids(qint64 property_id);
void set_property_tax_ids(qint64 property_id, const PropertyTaxIds& ids);

// A period in which a property was not let, by what it was: `vacant` (what is not entered is
// vacant too), `own_use`, or `free_concession` to the tax number `beneficiary_tax_number`.
struct PropertyPeriod {
    qint64 id = 0;
    QString kind;
    QDate from;
    QDate to;
    QString beneficiary_tax_number;
};
inline const QStringList PROPERTY_PERIOD_KINDS = {"vacant", "own_use", "free_concession"};
// Oldest first.
QVector<PropertyPeriod> get_property_periods(qint64 property_id);
// Adds a period; std::invalid_argument for an unknown kind, dates out of order, a free
// concession without a tax number, or one overlapping another period of the property.
qint64 add_property_period(qint64 property_id, const PropertyPeriod& period);
void delete_property_period(qint64 period_id);

// The lease declaration to the tax authority and the three-year exemption of a contract.
struct ContractTaxDetails {
    QString declaration_number;
    std::optional<QDate> declaration_date;
    bool vacant_home_exemption = false;
};
ContractTaxDetails get_contract_tax_details(qint64 contract_id);
void set_contract_tax_details(qint64 contract_id, const ContractTaxDetails& details);

// A legal step against unpaid rent: `payment_order` (διαταγή πληρωμής), `lawsuit` (αγωγή),
// `court_decision` (δικαστική απόφαση).
struct LegalStep {
    qint64 id = 0;
    QString kind;
    QDate date;
    QString notes;
};
inline const QStringList LEGAL_STEP_KINDS = {"payment_order", "lawsuit", "court_decision"};
// Oldest first.
QVector<LegalStep> get_legal_steps(qint64 contract_id);
// std::invalid_argument for an unknown kind or an invalid date.
qint64 add_legal_step(qint64 contract_id, const LegalStep& step);
void delete_legal_step(qint64 step_id);

} // namespace core

namespace core {

// The bank accounts (IBANs) of the owners. The first owner's are the settings' accounts: the
// same rows of owner_bank_accounts, kept with owner_id NULL, so the settings page and the
// Owners window list and change the same accounts.
struct OwnerAccount {
    qint64 id = 0;
    qint64 owner_id = 0;
    QString owner_name;
    QString label;
    QString iban;
};
// The accounts of one owner, in the order of addition.
QVector<OwnerAccount> get_owner_accounts(qint64 owner_id);
// Adds an account of `owner_id`; std::invalid_argument for an empty label or IBAN, or an
// unknown owner.
qint64 add_owner_account(qint64 owner_id, const QString& label, const QString& iban);
// One account by its id, whoever's it is; none when it does not exist.
std::optional<OwnerAccount> get_owner_account(qint64 account_id);
// Deletes an account; payments recorded as paid into it no longer name an account.
void delete_owner_account(qint64 account_id);
// The accounts of the owners of a contract's property (its shares; the first owner wholly
// when none are stored), the first owner's first, then by owner and order of addition.
QVector<OwnerAccount> get_contract_owner_accounts(qint64 contract_id);
QVector<OwnerAccount> get_contract_owner_accounts(Connection& connection, qint64 contract_id);
// The owners of a property by its shares (the first owner when none are stored), in the
// order of their ids.
QVector<Owner> get_property_owners(qint64 property_id);

} // namespace core
