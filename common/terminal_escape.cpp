// SPDX-License-Identifier: MIT
#include "terminal_escape.h"

#include <clocale>
#include <cstdint>
#include <langinfo.h>
#include <strings.h>

namespace {

// Whether the locale's character set is UTF-8, where a name's characters
// may be shown as they are.
bool names_in_utf8 = false;

// The length of the valid UTF-8 sequence of a printable character that
// starts at `at`, or 0.
std::size_t printable_utf8_length(const unsigned char *at, std::size_t left)
{
    unsigned char lead = at[0];
    std::size_t length;
    std::uint32_t code;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((at[i] & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (at[i] & 0x3Fu);
    }
    const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < shortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    // C1 controls: some terminals act on them as they do on ESC sequences.
    if (code >= 0x80 && code <= 0x9F)
        return 0;
    // Bidirectional overrides and isolates reorder the text that follows.
    if ((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069))
        return 0;
    return length;
}

std::string escaped(const std::string &name, bool keep_lines)
{
    std::string shown;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(name.data());
    std::size_t i = 0;
    while (i < name.size()) {
        unsigned char byte = bytes[i];
        if ((byte >= 0x20 && byte < 0x7F) || (keep_lines && (byte == '\n' || byte == '\t'))) {
            if (byte == '\\')
                shown += '\\';
            shown += static_cast<char>(byte);
            ++i;
            continue;
        }
        std::size_t length = byte >= 0x80 && names_in_utf8 ? printable_utf8_length(bytes + i, name.size() - i) : 0;
        if (length > 0) {
            shown.append(name, i, length);
            i += length;
            continue;
        }
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else {
            const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                                  static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7)),
                                  '\0'};
            shown += octal;
        }
        ++i;
    }
    return shown;
}

} // namespace

void read_name_charset()
{
    if (std::setlocale(LC_CTYPE, "") == nullptr)
        return;
    const char *charset = nl_langinfo(CODESET);
    names_in_utf8 = strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0;
}

std::string escaped_name(const std::string &name)
{
    return escaped(name, false);
}

std::string escaped_text(const std::string &text)
{
    return escaped(text, true);
}

bool unescaped_name(const std::string &shown, std::string &name)
{
    name.clear();
    std::size_t i = 0;
    while (i < shown.size()) {
        char c = shown[i++];
        if (c == '\0')
            return false;
        if (c != '\\') {
            name += c;
            continue;
        }
        if (i == shown.size())
            return false;
        const char escape = shown[i++];
        char byte = 0;
        switch (escape) {
        case '\\':
            byte = '\\';
            break;
        case 'a':
            byte = '\a';
            break;
        case 'b':
            byte = '\b';
            break;
        case 't':
            byte = '\t';
            break;
        case 'n':
            byte = '\n';
            break;
        case 'v':
            byte = '\v';
            break;
        case 'f':
            byte = '\f';
            break;
        case 'r':
            byte = '\r';
            break;
        }
        if (byte != 0) {
            name += byte;
            continue;
        }
        if (escape < '0' || escape > '3' || shown.size() - i < 2 || shown[i] < '0' || shown[i] > '7' ||
            shown[i + 1] < '0' || shown[i + 1] > '7')
            return false;
        const int value = (escape - '0') * 64 + (shown[i] - '0') * 8 + (shown[i + 1] - '0');
        if (value == 0)
            return false;
        name += static_cast<char>(value);
        i += 2;
    }
    return true;
}
