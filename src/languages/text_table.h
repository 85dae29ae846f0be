#pragma once

namespace core::languages {

struct TextRow {
    const char* greek;   // UTF-8
    const char* english; // UTF-8, never holds a Greek letter
};

// The exact table of program texts, in table order.
extern const TextRow EXACT_ROWS[];
extern const int EXACT_ROW_COUNT;
// The phrase table, applied after the exact table, in table order.
extern const TextRow PHRASE_ROWS[];
extern const int PHRASE_ROW_COUNT;

} // namespace core::languages
