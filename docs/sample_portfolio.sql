-- A small sample portfolio for screenshots and trying the program out:
--   CASOVEL_SHOTS=<folder> CASOVEL_SEED_SQL=docs/sample_portfolio.sql build/tests/render_pages
INSERT INTO properties (code, property_type, address, floor, square_meters, status, registry_code) VALUES
 ('ΑΘ-101', 'apartment', 'Πατησίων 112, Αθήνα', '3ος', 78, 'rented', '050681726008'),
 ('ΑΘ-205', 'office', 'Λεωφ. Κηφισίας 45, Μαρούσι', '2ος', 120, 'rented', NULL),
 ('ΘΕΣ-014', 'apartment', 'Εγνατίας 45, Θεσσαλονίκη', '4ος', 85, 'rented', NULL),
 ('ΠΕΙ-3', 'shop', 'Ακτή Μιαούλη 8, Πειραιάς', 'Ισόγειο', 64, 'rented', NULL),
 ('ΠΑΤ-7', 'apartment', 'Μαιζώνος 210, Πάτρα', '1ος', 70, 'available', NULL),
 ('ΗΡ-2', 'warehouse', 'Λεωφ. Κνωσού 33, Ηράκλειο', 'Ισόγειο', 240, 'renovation', NULL),
 ('ΑΘ-P1', 'parking', 'Πατησίων 112, Αθήνα', '-1', 12.5, 'rented', NULL);
INSERT INTO tenants (full_name, company_name, tax_number, phone, email, address) VALUES
 ('Γιώργος Παπαδόπουλος', NULL, '123456789', '6941234567', 'g.papadopoulos@example.gr', 'Πατησίων 112, Αθήνα'),
 ('Μαρία Κωνσταντίνου', 'Κ. Ιατρική ΙΚΕ', '998877665', '2106543210', 'info@kiatriki.gr', 'Λεωφ. Κηφισίας 45, Μαρούσι'),
 ('Ελένη Νίκου', NULL, '456789123', '6977001122', 'eleni.nikou@example.gr', 'Εγνατίας 45, Θεσσαλονίκη'),
 ('Ελένη Σταθοπούλου', 'Θάλασσα Ο.Ε.', '112233445', '2104110099', 'thalassa@example.gr', 'Ακτή Μιαούλη 8, Πειραιάς'),
 ('Νίκος Αλεξίου', NULL, '556677889', '6985553311', 'nalexiou@example.gr', 'Πατησίων 110, Αθήνα');
INSERT INTO contracts (property_id, tenant_id, start_date, end_date, monthly_rent, deposit, deposit_months, deposit_paid, deposit_adjusts_with_rent, increase_type, increase_value, increase_frequency_months, first_increase_date, digital_duty_enabled, digital_duty_rate) VALUES
 (1, 1, '01/03/2024', '28/02/2027', 650, 1300, 2, 1300, 0, 'percentage', 2, 12, '01/03/2025', 1, 3.6),
 (2, 2, '01/09/2023', '31/12/2026', 1200, 2400, 2, 2000, 1, 'fixed', 50, 12, '01/09/2024', 1, 3.6),
 (3, 3, '01/06/2025', '31/05/2028', 480, 960, 2, 960, 0, 'none', 0, 12, NULL, 0, 3.6),
 (4, 4, '10/01/2024', '09/01/2027', 900, 1800, 2, 1800, 0, 'fixed_schedule', 0, 12, NULL, 1, 3.6),
 (7, 5, '01/02/2025', '31/01/2027', 60, 60, 1, 60, 0, 'none', 0, 12, NULL, 0, 3.6);
INSERT INTO contract_rent_periods (contract_id, period_number, start_date, end_date, monthly_rent) VALUES
 (4, 1, '10/01/2024', '09/01/2025', 900),
 (4, 2, '10/01/2025', '09/01/2026', 950),
 (4, 3, '10/01/2026', '09/01/2027', 1000);
-- Rent paid month by month up to November 2026 with its duty and agreed increases, a few
-- months short and one tenant behind since September 2026.
WITH RECURSIVE months(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM months WHERE i < 40)
INSERT INTO payments (contract_id, payment_date, amount, payment_month, payment_method, reference_number, notes)
SELECT c.id,
       printf('05/%02d/%04d', (CAST(substr(c.start_date, 4, 2) AS INTEGER) - 1 + i) % 12 + 1,
              CAST(substr(c.start_date, 7, 4) AS INTEGER) + (CAST(substr(c.start_date, 4, 2) AS INTEGER) - 1 + i) / 12),
       CASE WHEN c.id = 1 AND i % 7 = 3 THEN 400
            WHEN c.id = 1 THEN CASE WHEN i < 12 THEN 673.40 WHEN i < 24 THEN 686.87 ELSE 700.61 END
            WHEN c.id = 2 THEN CASE WHEN i < 12 THEN 1243.20 WHEN i < 24 THEN 1295 ELSE 1346.80 END
            WHEN c.id = 4 THEN CASE WHEN i < 12 THEN 932.40 WHEN i < 24 THEN 984.20 ELSE 1036 END
            ELSE c.monthly_rent END,
       printf('%02d/%04d', (CAST(substr(c.start_date, 4, 2) AS INTEGER) - 1 + i) % 12 + 1,
              CAST(substr(c.start_date, 7, 4) AS INTEGER) + (CAST(substr(c.start_date, 4, 2) AS INTEGER) - 1 + i) / 12),
       CASE i % 3 WHEN 0 THEN 'bank_deposit' WHEN 1 THEN 'bank_transfer' ELSE 'cash' END,
       CASE WHEN i % 4 = 0 THEN printf('ΤΡ-%05d', c.id * 1000 + i) ELSE '' END,
       ''
FROM contracts c JOIN months
WHERE (CAST(substr(c.start_date, 7, 4) AS INTEGER) * 12 + CAST(substr(c.start_date, 4, 2) AS INTEGER) - 1 + i)
      < 2026 * 12 + 11
  AND NOT (c.id = 3 AND i >= 15);
INSERT INTO expenses (property_id, category, amount, expense_date, notes) VALUES
 (1, 'Επισκευές / Συντήρηση', 180, '12/03/2026', 'Επισκευή θερμοσίφωνα'),
 (2, 'Ασφάλιστρα', 620.4, '30/07/2026', 'Ασφάλεια κτιρίου 2026'),
 (4, 'Κοινόχρηστα', 95.5, '05/11/2026', 'Κοινόχρηστα Οκτωβρίου');
INSERT INTO bank_links (name, url) VALUES ('Alpha Bank', 'https://www.alpha.gr'), ('Eurobank', 'https://www.eurobank.gr');
