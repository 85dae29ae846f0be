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

// Qt's own texts (standard buttons, file choosers, edit menus) in Greek, by Qt's translation
// context and English source text, for a Qt without a Greek catalogue of its own.
struct QtTextRow {
    const char* context;
    const char* source; // Qt's English text, as Qt writes it
    const char* greek;  // UTF-8
};
extern const QtTextRow QT_TEXT_ROWS[];
extern const int QT_TEXT_ROW_COUNT;

} // namespace core::languages
