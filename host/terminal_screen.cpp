// host/terminal_screen.cpp — code page 437 to UTF-8 and VGA attributes to ANSI colours.
#include "host/terminal_screen.h"

#include "platform/machine/machine.h"

namespace {

// Code page 437, every byte as the glyph it shows.
// clang-format off
const char* const cp437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
// clang-format on

// VGA colour index (IRGB) to the ANSI colour number (RGB bits in the other order).
int ansi_colour(int vga)
{
    // Swaps the red and blue bits and leaves green alone; the intensity bit adds 60, which reaches
    // the bright ANSI range. Light red 12 gives 1 + 60 = 61, and the caller's 30 makes it 91.
    static const int base[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return base[vga & 7] + ((vga & 8) ? 60 : 0);
}

}  // namespace

std::string text_screen_for_terminal(const Machine& machine, int last_row, bool ansi_colours)
{
    // Each cell is two bytes, character then attribute, so a row takes 160 bytes.
    const std::uint8_t* cells = machine.memory.data() + 0xB8000;
    std::string out;
    int blank_rows = 0;
    // A last_row above 24 stops at the screen's 25 rows; a negative one gives an empty string.
    for (int row = 0; row <= last_row && row < 25; ++row) {
        int end = 80;  // trim blanks that show only the background black
        while (end > 0) {
            const std::uint8_t c = cells[(row * 80 + end - 1) * 2];
            const std::uint8_t a = cells[(row * 80 + end - 1) * 2 + 1];
            // The blink bit 0x80 is left out of the test, so a blinking blank on black is still
            // trimmed.
            if ((c != ' ' && c != 0 && c != 0xFF) || (a & 0x70)) break;
            --end;
        }
        // Blank rows are only counted here and written once a later row has content, so leading
        // and inner ones survive while trailing ones vanish.
        if (end == 0) {
            ++blank_rows;
            continue;
        }
        for (; blank_rows > 0; --blank_rows) out += "\n";
        // No attribute byte equals -1, so each row's first cell sets its colours again after the
        // previous row's reset.
        int current = -1;
        for (int col = 0; col < end; ++col) {
            const std::uint8_t c = cells[(row * 80 + col) * 2];
            const std::uint8_t a = cells[(row * 80 + col) * 2 + 1];
            if (ansi_colours && a != current) {
                // The leading 0 clears a blink left by the previous cell. Attribute 0x9E gives
                // 0;93;44;5: yellow on blue, blinking.
                out += "\x1b[0;" + std::to_string(30 + ansi_colour(a & 0x0F)) + ";" +
                       std::to_string(40 + ansi_colour((a >> 4) & 7)) + (a & 0x80 ? ";5" : "") +
                       "m";
                current = a;
            }
            out += cp437[c];
        }
        // Resetting before the newline keeps a coloured background from running into the next
        // line.
        if (ansi_colours) out += "\x1b[0m";
        out += "\n";
    }
    return out;
}
