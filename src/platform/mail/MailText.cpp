/*
 * Turns the bytes of mail headers and bodies into UTF-8 text. toUtf8 picks a route by the
 * lower-cased charset label: UTF-8 is checked and kept, the Japanese labels go through Shift_JIS
 * bytes and iconv's CP932, other labels go through iconv, and unlabelled, unknown or mislabelled
 * bytes go through guessToUtf8. iconv converters come from a per-thread cache keyed by the name
 * that glibc's own alias lists resolve a charset to. decodeHeaderText uses EncodedWordScanner to
 * split a header into encoded words and plain runs, and headerToken and headerParameter read
 * structured values with continued and percent-encoded parameters. cleanHeaderText, cleanBodyText
 * and htmlToText then reduce the decoded text for display.
 */
#include "platform/mail/MailText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iconv.h>
#include <link.h>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace mailcore {
namespace {

// The UTF-8 bytes of the replacement character named in the iconvToUtf8 comment; the routes below
// append it in place of bytes they cannot decode.
const char* const Replacement = "\xEF\xBF\xBD";

std::string lower(std::string_view s)
{
    // Each byte goes to tolower as unsigned char, since a negative char argument is undefined
    // behaviour there.
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

void appendUtf8(std::string& out, char32_t c)
{
    // Worked example for 0xA9: 0xC0|(0xA9>>6) = 0xC2, then 0x80|(0xA9&0x3F) = 0xA9. The only
    // caller, appendEntity, filters out surrogates and values past 0x10FFFF first.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at s[i], 0 when it is not one (overlong forms and
// surrogates included).
size_t utf8SequenceAt(std::string_view s, size_t i)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // An ASCII byte is one valid character whatever follows it.
    if (c < 0x80)
        return 1;
    size_t n = 0;
    char32_t min = 0;
    // Lead bytes 0x80–0xC1 and 0xF5–0xFF fall to the else branch: continuation bytes cannot start
    // a sequence, and 0xC0, 0xC1 and 0xF5 upward could only start overlong or out-of-range forms.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut short by the end of the text counts as invalid.
    if (i + n > s.size())
        return 0;
    // 0x7F >> n keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t v = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    // Worked examples: E0 80 80 gives v = 0, below min 0x800, so it is overlong; F4 90 80 80
    // passes the lead test but gives 0x110000, above the limit.
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    return n;
}

std::string repairUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    // Each invalid byte gets one replacement and the scan resumes at the next byte, so E2 82 at
    // the end of the text becomes two replacements, because 0x82 alone cannot start a sequence.
    for (size_t i = 0; i < s.size();) {
        const size_t n = utf8SequenceAt(s, i);
        if (n == 0) {
            out += Replacement;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

// The name glibc's iconv reads a charset name as: upper case, only letters, digits and "_-.,:/".
std::string iconvSpelling(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    // Example: "iso 8859-1" becomes "ISO8859-1", with spaces, quotes and parentheses dropped. The
    // '\0' test is needed because strchr would otherwise match the terminator of its own string.
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            out += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c != '\0' && std::strchr("_-.,:/", c)))
            out += c;
    }
    return out;
}

// The folder of the system's charset modules, found by a module already loaded; "" when none is.
std::string loadedGconvFolder()
{
    std::string folder;
    // dl_iterate_phdr stops at the first object whose path holds "/gconv/"; that path is cut after
    // "/gconv", so ".../gconv/X.so" gives ".../gconv", which the constructor then extends with
    // "/gconv-modules". An object with a null name counts as "".
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
            const size_t at = path.rfind("/gconv/");
            if (at == std::string_view::npos)
                return 0;
            *static_cast<std::string*>(data) = std::string(path.substr(0, at + 6));
            return 1;
        },
        &folder);
    return folder;
}

// The system's charset aliases (as iconv spells them, without "//"), read once from its gconv
// module lists: what glibc itself resolves each alias to.
class CharsetAliases {
public:
    CharsetAliases()
    {
        // Opening a converter loads a module, which tells where the lists are.
        if (iconv_t cd = iconv_open("UTF-8", "CP932"); cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
        // When no module is loaded even after the open above, the map stays empty and canonical
        // returns each name as iconvSpelling writes it.
        const std::string folder = loadedGconvFolder();
        if (folder.empty())
            return;
        // The main list is read first, then each ".conf" file in readdir's order. Because emplace
        // keeps the first entry for a name, the main list wins when an alias is defined twice.
        read(folder + "/gconv-modules");
        if (DIR* d = ::opendir((folder + "/gconv-modules.d").c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string_view name = e->d_name;
                if (name.size() > 5 && name.substr(name.size() - 5) == ".conf")
                    read(folder + "/gconv-modules.d/" + e->d_name);
            }
            ::closedir(d);
        }
    }
    // The charset the name stands for, as iconv spells it.
    std::string canonical(std::string_view name) const
    {
        // A name the lists do not hold stays as spelled, so two spellings share one converter only
        // when the lists map them to the same charset.
        std::string spelled = iconvSpelling(name);
        const auto it = aliases_.find(spelled);
        return it == aliases_.end() ? spelled : it->second;
    }

private:
    static std::string withoutSlashes(std::string s)
    {
        // The module lists write names with a trailing "//", which iconvSpelling would otherwise
        // keep.
        while (!s.empty() && s.back() == '/')
            s.pop_back();
        return s;
    }
    void read(const std::string& path)
    {
        // A file that cannot be opened yields no lines and adds nothing. Only lines whose first
        // word is "alias" and that have at least three words count.
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string kind, from, to;
            if (words >> kind >> from >> to && kind == "alias")
                aliases_.emplace(iconvSpelling(withoutSlashes(from)), iconvSpelling(withoutSlashes(to)));
        }
    }
    std::unordered_map<std::string, std::string> aliases_;
};

// Converters to UTF-8 opened for this thread: at most kMaxConverters, the least recently used
// closed first, one for all the names of a charset, none for a name the system has no charset
// for (so mail naming a new charset in every word leaves nothing behind).
constexpr size_t kMaxConverters = 32;

// used is a stamp taken from clock and raised on each hit or insert, so the entry with the
// smallest stamp is the least recently used.
struct ConverterCache {
    struct Entry {
        std::string charset;  // the canonical name
        iconv_t cd;
        std::uint64_t used;
    };
    std::vector<Entry> converters;
    std::uint64_t clock = 0;
    ~ConverterCache()
    {
        for (Entry& e : converters)
            iconv_close(e.cd);
    }
};

// Each thread has its own cache, so no iconv_t state is ever used by two threads at once; the
// destructor closes what is left when the thread ends.
thread_local ConverterCache converterCache;

iconv_t converterFrom(const std::string& charset)
{
    ConverterCache& cache = converterCache;
    // The names this file asks for itself are the system's own: its alias lists are read only
    // when mail names another charset.
    const bool own = charset == "CP932" || charset == "EUC-JP" || charset == "ISO-8859-1";
    // The three names this file passes itself skip the alias lookup and are cached under their own
    // spelling.
    std::string canonical = charset;
    if (!own) {
        // A function-local static, built by the first call that needs it and only read after that.
        static const CharsetAliases aliases;
        canonical = aliases.canonical(charset);
    }
    // A linear search over at most kMaxConverters entries; a hit refreshes the entry's stamp.
    for (ConverterCache::Entry& e : cache.converters) {
        if (e.charset == canonical) {
            e.used = ++cache.clock;
            return e.cd;
        }
    }
    // iconv_open gets the name as given; the canonical name serves only as the cache key. A failed
    // open is not cached, so an unknown name is tried again each time it appears.
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return cd;
    // At the limit, the entry with the smallest stamp is closed and erased before the new one goes
    // in.
    if (cache.converters.size() >= kMaxConverters) {
        const auto oldest = std::min_element(cache.converters.begin(), cache.converters.end(),
                                             [](const auto& a, const auto& b) { return a.used < b.used; });
        iconv_close(oldest->cd);
        cache.converters.erase(oldest);
    }
    cache.converters.push_back({canonical, cd, ++cache.clock});
    return cd;
}

// The bytes through iconv; undecodable bytes become U+FFFD. False when the charset is unknown.
bool iconvToUtf8(std::string_view bytes, const std::string& charset, std::string& out, bool* clean = nullptr)
{
    iconv_t cd = converterFrom(charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // The converter is shared through the cache, so its shift state is reset before each use.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (clean)
        *clean = true;
    // Four output bytes per input byte plus some slack; when that is still too small, E2BIG sends
    // the loop round again with the same buffer after the output has been appended.
    std::vector<char> buf(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (true) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        // Once the input is taken, a last call gives what the converter holds back (CP1255 and
        // CP1258 keep a letter for the accent that may follow).
        const bool flush = inLeft == 0;
        const size_t r = flush ? iconv(cd, nullptr, nullptr, &o, &oLeft) : iconv(cd, &in, &inLeft, &o, &oLeft);
        // What the call wrote is kept even when it then reports an error.
        out.append(buf.data(), o - buf.data());
        if (r != static_cast<size_t>(-1)) {
            if (flush)
                break;
            continue;
        }
        // The buffer is full: its contents have been appended, so the next round carries on where
        // the input stopped.
        if (errno == E2BIG)
            continue;
        // An invalid or incomplete sequence: one byte becomes the replacement character.
        if (clean)
            *clean = false;
        out += Replacement;
        // Reached when the final flush call fails; one replacement ends the conversion.
        if (inLeft == 0)
            break;
        ++in;
        --inLeft;
        // The state is reset after a skipped byte so that a half-read sequence does not carry
        // over.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Example: input that ends in a lone lead byte fails with one byte left; that byte becomes
        // a replacement and the loop ends here without a flush call.
        if (inLeft == 0)
            break;
    }
    return true;
}

std::string cp932ToUtf8(std::string_view sjis, bool* clean = nullptr)
{
    // If CP932 cannot be opened the result is empty and *clean keeps the value it had.
    std::string out;
    iconvToUtf8(sjis, "CP932", out, clean);
    return out;
}

// A JIS X 0208 row and cell (0x21-0x7E each) as its Shift_JIS bytes; rows beyond 94 land in the
// NEC and IBM extension rows of code page 932, as Windows mail programs write them.
void jisToSjis(unsigned j1, unsigned j2, std::string& out)
{
    // Worked example: row 0x30, cell 0x21 gives s1 = (0x31>>1) + 0x70 = 0x88 and, the row being
    // even, s2 = 0x21 + 0x7E = 0x9F. Row 0x31 gives 0x89 and 0x21 + 0x1F = 0x40. From row 0x5F on
    // the base is 0xB0, so row 0x5F gives 0x30 + 0xB0 = 0xE0.
    const unsigned s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
    // On odd rows, cells from 0x60 on add 0x20 instead of 0x1F, which skips 0x7F: cell 0x5F gives
    // 0x7E and cell 0x60 gives 0x80.
    const unsigned s2 = j2 + ((j1 & 1) ? (j2 >= 0x60 ? 0x20 : 0x1F) : 0x7E);
    out += static_cast<char>(s1);
    out += static_cast<char>(s2);
}

// ISO-2022-JP (with the half-width katakana and the extension rows of code page 932) as
// Shift_JIS bytes; unknown escapes and stray bytes are kept as they are.
std::string iso2022jpToSjis(std::string_view s)
{
    // Other stands for a "$(" set whose final byte is not B, Q or O; its pairs are written as
    // bytes that CP932 rejects.
    enum Mode { Ascii, Kanji, Kana, Other } mode = Ascii;
    // SO/SI shifting is tracked apart from the escape mode, and either one turns bytes 0x21–0x5F
    // into half-width katakana.
    bool shifted = false;  // SO/SI katakana
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // An escape needs two bytes after it; one too near the end, or one not listed below, falls
        // through and is copied as it is.
        if (c == 0x1B && i + 2 < s.size()) {
            const std::string_view esc = s.substr(i + 1, 2);
            if (esc == "(B" || esc == "(J" || esc == "(H") {
                mode = Ascii;
                i += 2;
                continue;
            }
            if (esc == "(I") {
                mode = Kana;
                i += 2;
                continue;
            }
            if (esc == "$@" || esc == "$B") {
                mode = Kanji;
                i += 2;
                continue;
            }
            if (esc == "$(" && i + 3 < s.size()) {
                // "$(" needs a fourth byte, the set's final byte, and i skips past it.
                mode = (s[i + 3] == 'B' || s[i + 3] == 'Q' || s[i + 3] == 'O') ? Kanji : Other;
                i += 3;
                continue;
            }
            // ESC & @ announces a set revision and changes nothing, so it is dropped.
            if (esc == "&@") {
                i += 2;
                continue;
            }
        }
        if (c == 0x0E) {
            shifted = true;
            continue;
        }
        if (c == 0x0F) {
            shifted = false;
            continue;
        }
        // A line break ends any double-byte mode, so a missing switch back to ASCII damages only
        // its own line.
        if (c == '\r' || c == '\n') {
            mode = Ascii;
            out += static_cast<char>(c);
            continue;
        }
        if ((shifted || mode == Kana) && c >= 0x21 && c <= 0x5F) {
            // Adding 0x80 moves the byte into the Shift_JIS single-byte range 0xA1–0xDF.
            out += static_cast<char>(c + 0x80);
        } else if ((mode == Kanji || mode == Other) && c >= 0x21 && c <= 0x7E) {
            if (i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x21 && static_cast<unsigned char>(s[i + 1]) <= 0x7E) {
                if (mode == Kanji)
                    jisToSjis(c, static_cast<unsigned char>(s[i + 1]), out);
                else
                    out += "\xFF\xFF";  // a set code page 932 does not hold: two undecodable bytes
                ++i;
            } else {
                // A first byte whose partner is missing or out of range becomes one 0xFF, which
                // the CP932 step turns into a single replacement.
                out += '\xFF';
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Whether the bytes are well-formed EUC-JP with at least one 8-bit character.
bool looksEucJp(std::string_view s)
{
    // Text that is pure ASCII gives false: any records whether an 8-bit character was seen.
    bool any = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80)
            continue;
        any = true;
        // Positions past the end read as 0, which fails every range test, so a truncated character
        // at the end rejects the whole text.
        const auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
        if (c == 0x8E) {
            if (at(i + 1) < 0xA1 || at(i + 1) > 0xDF)
                return false;
            i += 1;
        } else if (c == 0x8F) {
            if (at(i + 1) < 0xA1 || at(i + 1) > 0xFE || at(i + 2) < 0xA1 || at(i + 2) > 0xFE)
                return false;
            i += 2;
        } else if (c >= 0xA1 && c <= 0xFE) {
            if (at(i + 1) < 0xA1 || at(i + 1) > 0xFE)
                return false;
            i += 1;
        } else {
            // Bytes 0x80–0x8D, 0x90–0xA0 and 0xFF cannot start an EUC-JP character.
            return false;
        }
    }
    return any;
}

std::string eucJpToUtf8(std::string_view s)
{
    // Two-byte characters go through Shift_JIS and code page 932; JIS X 0212 ones through iconv.
    std::string out;
    std::string sjis;
    // ASCII, kana and two-byte characters collect as one run of Shift_JIS bytes for a single
    // cp932ToUtf8 call; a three-byte character or a bad byte flushes the run first, so the output
    // stays in order.
    const auto flush = [&] {
        if (!sjis.empty()) {
            out += cp932ToUtf8(sjis);
            sjis.clear();
        }
    };
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto at = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
        if (c < 0x80) {
            sjis += static_cast<char>(c);
        } else if (c == 0x8E && at(i + 1) >= 0xA1 && at(i + 1) <= 0xDF) {
            // A 0x8E pair is written as its second byte alone, which is the same half-width
            // katakana byte in Shift_JIS.
            sjis += static_cast<char>(at(i + 1));
            ++i;
        } else if (c == 0x8F && at(i + 1) >= 0xA1 && at(i + 2) >= 0xA1) {
            flush();
            // The three bytes go to iconv's EUC-JP on their own; if that converter cannot be
            // opened, they become one replacement.
            if (!iconvToUtf8(s.substr(i, 3), "EUC-JP", out))
                out += Replacement;
            i += 2;
        } else if (c >= 0xA1 && c <= 0xFE && at(i + 1) >= 0xA1 && at(i + 1) <= 0xFE) {
            // Clearing the high bits gives the row and cell: 0xB0 0xA1 becomes 0x30 0x21, which
            // jisToSjis turns into 0x88 0x9F as traced there.
            jisToSjis(c & 0x7F, at(i + 1) & 0x7F, sjis);
            ++i;
        } else {
            flush();
            // A byte that starts no character becomes one replacement, and the scan goes on with
            // the next byte.
            out += Replacement;
        }
    }
    flush();
    return out;
}

// Bytes without a usable charset: UTF-8, else what Japanese text they look like, else Latin-1.
std::string guessToUtf8(std::string_view s)
{
    // The order of the tests matters. Empty and pure ASCII input is valid UTF-8 and returns
    // unchanged here. Bytes are read as ISO-2022-JP when they contain ESC $, as EUC-JP only when
    // they pass the strict check, and as CP932 only when iconv met no bad byte. ISO-8859-1 comes
    // last because it maps every byte.
    if (isValidUtf8(s))
        return std::string(s);
    if (s.find("\x1B$") != std::string_view::npos)
        return cp932ToUtf8(iso2022jpToSjis(s));
    if (looksEucJp(s))
        return eucJpToUtf8(s);
    bool clean = false;
    std::string sjis = cp932ToUtf8(s, &clean);
    if (clean)
        return sjis;
    std::string latin;
    iconvToUtf8(s, "ISO-8859-1", latin);
    return latin;
}

enum class Family { Utf8, Ascii, Iso2022jp, Sjis, EucJp, Other };

// Expects a name that has already been through normaliseCharset. An empty name, meaning no label,
// is guessed in the same way as an ASCII label.
Family familyOf(const std::string& cs)
{
    if (cs.empty())
        return Family::Ascii;
    if (cs == "utf-8" || cs == "utf8")
        return Family::Utf8;
    if (cs == "us-ascii" || cs == "ascii" || cs == "ansi_x3.4-1968" || cs == "iso646-us")
        return Family::Ascii;
    // Matched as a prefix, so labels such as "iso-2022-jp-2" take the same route.
    if (cs.rfind("iso-2022-jp", 0) == 0 || cs == "csiso2022jp" || cs == "iso2022jp")
        return Family::Iso2022jp;
    if (cs == "shift_jis" || cs == "shift-jis" || cs == "sjis" || cs == "x-sjis" || cs == "ms_kanji" || cs == "csshiftjis" ||
        cs == "cp932" || cs == "ms932" || cs == "windows-31j" || cs == "cswindows31j" || cs == "x-ms-cp932" || cs == "shift_jisx0213")
        return Family::Sjis;
    if (cs == "euc-jp" || cs == "eucjp" || cs == "x-euc-jp" || cs == "cseucpkdfmtjapanese" || cs == "euc-jp-ms" || cs == "eucjp-ms" ||
        cs == "eucjp-win" || cs == "x-eucjp")
        return Family::EucJp;
    return Family::Other;
}

std::string normaliseCharset(std::string_view charset)
{
    // Example: "UTF-8*en" in quotes becomes a quote followed by utf-8 once the star part is cut,
    // and then plain "utf-8" once the leading quote is stripped.
    std::string cs = lower(charset);
    // "charset*language" of RFC 2231 words.
    if (const size_t star = cs.find('*'); star != std::string::npos)
        cs.resize(star);
    while (!cs.empty() && (cs.back() == ' ' || cs.back() == '"' || cs.back() == '\''))
        cs.pop_back();
    size_t start = 0;
    while (start < cs.size() && (cs[start] == ' ' || cs[start] == '"' || cs[start] == '\''))
        ++start;
    return cs.substr(start);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string decodeQ(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // In Q encoding "_" stands for a space; an "=" without two hex digits after it, as at the
        // end of the text, is kept literally.
        if (s[i] == '_') {
            out += ' ';
        } else if (s[i] == '=' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Lenient base64: characters outside the alphabet are skipped, missing padding is accepted.
std::string decodeB(std::string_view s)
{
    // acc is never cleared: only its low bits are read through (acc >> bits) & 0xFF, and unsigned
    // overflow drops the old high bits. Example: "QQ" is 16 and 16, twelve bits; the first eight
    // give 1040 >> 4 = 65, "A", and four bits are left over, so input without padding still
    // decodes. The first "=" ends the data.
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (char ch : s) {
        int v = -1;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=')
            break;
        if (v < 0)
            continue;
        acc = (acc << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    return out;
}

struct EncodedWord {
    size_t end = 0;  // of the whole word in the text
    std::string charset;
    std::string bytes;
};

// The encoded word starting at s[i] ("=?"), if there is one, decoded.
bool encodedWordAt(EncodedWordScanner& scanner, size_t i, EncodedWord& w)
{
    std::string_view charset, text;
    char encoding = 0;
    if (!scanner.wordAt(i, &charset, &encoding, &text, &w.end))
        return false;
    w.charset = normaliseCharset(charset);
    // wordAt accepts only 'B' and 'Q', so any other value here is Q.
    w.bytes = encoding == 'B' ? decodeB(text) : decodeQ(text);
    return true;
}

// Line breaks count as white space, so folded text between encoded words counts as a gap.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

size_t EncodedWordScanner::ahead(Ahead& a, size_t from, bool close)
{
    // Asked at rising positions, the answer of an earlier search holds unless it lies behind.
    constexpr size_t none = std::string_view::npos;
    // Example: a "?=" found at 40 when asked from 10 also answers a later request from 25 without
    // a search; a request from 45 searches again. A search that found nothing stays valid for
    // every later start, so many "=?" without a close are not rescanned one by one.
    if (a.from == none || from < a.from || (a.found != none && a.found < from)) {
        a.from = from;
        a.found = close ? s_.find("?=", from) : s_.find_first_of(" \t", from);
    }
    return a.found;
}

bool EncodedWordScanner::wordAt(size_t i, std::string_view* charset, char* encoding, std::string_view* text, size_t* end)
{
    const std::string_view s = s_;
    // The accepted shape is "=?", charset, "?", B or Q, "?", text, "?=". An empty charset (q1 == i
    // + 2) or nothing after the encoding letter rejects the word.
    if (s.compare(i, 2, "=?") != 0)
        return false;
    // The charset ends at the next "?", at the latest the one of the next "=?": no search from
    // one word passes the start of the next.
    const size_t q1 = s.find('?', i + 2);
    if (q1 == std::string_view::npos || q1 == i + 2 || q1 + 2 >= s.size() || s[q1 + 2] != '?')
        return false;
    const char enc = static_cast<char>(std::toupper(static_cast<unsigned char>(s[q1 + 1])));
    if (enc != 'B' && enc != 'Q')
        return false;
    const size_t textStart = q1 + 3;
    // close_ and blank_ are separate Ahead caches, one for each kind of search.
    const size_t close = ahead(close_, textStart, true);
    if (close == std::string_view::npos)
        return false;
    const std::string_view name = s.substr(i + 2, q1 - i - 2);
    // A character that cannot be in a charset name marks a false start, such as "=?" inside
    // ordinary text.
    if (name.find_first_of(" \t\"()<>,;") != std::string_view::npos)
        return false;
    // No white space in the encoded text.
    if (ahead(blank_, textStart, false) < close)
        return false;
    *charset = name;
    *encoding = enc;
    *text = s.substr(textStart, close - textStart);
    *end = close + 2;
    return true;
}

size_t EncodedWordScanner::endAt(size_t i)
{
    std::string_view charset, text;
    char encoding = 0;
    size_t end = 0;
    // Returns npos when no valid word starts at i.
    return wordAt(i, &charset, &encoding, &text, &end) ? end : std::string_view::npos;
}

size_t openConverterCount()
{
    // Counts only the calling thread's converters, because the cache is thread_local.
    return converterCache.converters.size();
}

bool isValidUtf8(std::string_view bytes)
{
    // Empty input counts as valid.
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = utf8SequenceAt(bytes, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string toUtf8(std::string_view bytes, std::string_view charset)
{
    const std::string cs = normaliseCharset(charset);
    switch (familyOf(cs)) {
    case Family::Utf8:
        // A UTF-8 label on invalid bytes is ignored, and the bytes are guessed.
        return isValidUtf8(bytes) ? std::string(bytes) : guessToUtf8(bytes);
    case Family::Ascii:
        // An ASCII label, or none, is not trusted either: 8-bit bytes under it are guessed.
        return guessToUtf8(bytes);
    case Family::Iso2022jp: {
        // Shift_JIS or EUC-JP bytes under the wrong label are common: 8-bit bytes are guessed.
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return guessToUtf8(bytes);
        return cp932ToUtf8(iso2022jpToSjis(bytes));
    }
    case Family::Sjis:
        // Every Shift_JIS label, shift_jisx0213 included, is read as CP932.
        return cp932ToUtf8(bytes);
    case Family::EucJp:
        return eucJpToUtf8(bytes);
    case Family::Other: {
        std::string out;
        // iconv's output passes repairUtf8, so the result holds only well-formed sequences; a
        // label iconv does not know falls back to guessing.
        if (iconvToUtf8(bytes, cs, out))
            return repairUtf8(out);
        return guessToUtf8(bytes);
    }
    }
    return guessToUtf8(bytes);
}

std::string unfold(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    // Only CR and LF are removed; the white space that began each continuation line stays.
    for (char c : raw)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string decodeHeaderText(std::string_view raw)
{
    std::string out;
    std::string plain;    // raw text waiting to be decoded
    std::string pending;  // bytes of adjacent encoded words of one charset
    std::string pendingCharset;
    std::string gap;      // white space after an encoded word, dropped when another follows
    const auto flushPlain = [&] {
        if (!plain.empty()) {
            out += guessToUtf8(plain);
            plain.clear();
        }
    };
    const auto flushPending = [&] {
        if (!pendingCharset.empty() || !pending.empty()) {
            out += toUtf8(pending, pendingCharset);
            pending.clear();
            pendingCharset.clear();
        }
    };
    // Worked example: two words "=?utf-8?B?QQ==?=" separated by a space, then " x". The first word
    // sets pending to "A" and the space goes into gap. The second word joins pending as "AA" and
    // the gap is dropped. At "x" the pending bytes are decoded and the second gap goes back into
    // the plain text, giving "AA x".
    bool afterWord = false;
    EncodedWordScanner words(raw);
    for (size_t i = 0; i < raw.size();) {
        EncodedWord w;
        if (raw[i] == '=' && encodedWordAt(words, i, w)) {
            // Bytes of adjacent words in the same charset are joined before decoding, since one
            // character's bytes may be split across two words.
            if (afterWord && w.charset == pendingCharset) {
                pending += w.bytes;  // the gap between two words is dropped
            } else {
                flushPending();
                // Inside a run of words the plain text was already flushed when the run began. The
                // gap between words of different charsets is dropped too, because gap is cleared
                // below.
                if (!afterWord)
                    flushPlain();
                pendingCharset = w.charset;
                pending = w.bytes;
            }
            gap.clear();
            afterWord = true;
            i = w.end;
            continue;
        }
        // White space after a word is held back: it is dropped if another word follows and kept if
        // plain text does.
        if (afterWord && isSpace(raw[i])) {
            gap += raw[i++];
            continue;
        }
        if (afterWord) {
            flushPending();
            plain += gap;
            gap.clear();
            afterWord = false;
        }
        // Plain text goes through guessToUtf8, so raw 8-bit header bytes are guessed as well.
        plain += raw[i++];
    }
    flushPending();
    // White space after a last encoded word is kept.
    plain += gap;
    flushPlain();
    return out;
}

namespace {

struct RawParameter {
    std::string name;    // lower case, without the "*N" and "*" marks
    int section = -1;    // N of "name*N", -1 without
    bool extended = false;  // "*" at the end: charset'lang'%XX
    std::string value;
};

std::vector<RawParameter> parseParameters(std::string_view v)
{
    std::vector<RawParameter> out;
    // Parameters start after the first ';', so the leading token, such as a type, is never read as
    // one.
    size_t i = v.find(';');
    while (i != std::string_view::npos && i < v.size()) {
        ++i;  // past ';'
        while (i < v.size() && isSpace(v[i]))
            ++i;
        const size_t nameStart = i;
        // A part that reaches ';' or the end before any '=' has no value and is skipped.
        while (i < v.size() && v[i] != '=' && v[i] != ';')
            ++i;
        if (i >= v.size() || v[i] == ';')
            continue;
        std::string name = lower(v.substr(nameStart, i - nameStart));
        while (!name.empty() && isSpace(name.back()))
            name.pop_back();
        ++i;  // past '='
        while (i < v.size() && isSpace(v[i]))
            ++i;
        std::string value;
        if (i < v.size() && v[i] == '"') {
            ++i;
            // Inside quotes a backslash takes the next character literally; anything between the
            // closing quote and the next ';' is dropped, and an unclosed quote runs to the end.
            while (i < v.size() && v[i] != '"') {
                if (v[i] == '\\' && i + 1 < v.size())
                    ++i;
                value += v[i++];
            }
            i = v.find(';', i);
        } else {
            const size_t end = v.find(';', i);
            value = std::string(v.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
            while (!value.empty() && isSpace(value.back()))
                value.pop_back();
            i = end;
        }
        RawParameter p;
        p.value = std::move(value);
        // Example: "filename*1*" ends in "*", so it is extended; the "1" after the remaining star
        // makes section 1, and the name becomes "filename".
        if (!name.empty() && name.back() == '*') {
            p.extended = true;
            name.pop_back();
        }
        if (const size_t star = name.find('*'); star != std::string::npos) {
            const std::string digits = name.substr(star + 1);
            // At most four digits, so stoi cannot overflow; a suffix that is not all digits leaves
            // section -1 but is still cut from the name.
            if (!digits.empty() && digits.size() < 5 && std::all_of(digits.begin(), digits.end(), ::isdigit))
                p.section = std::stoi(digits);
            name.resize(star);
        }
        p.name = std::move(name);
        out.push_back(std::move(p));
    }
    return out;
}

std::string percentDecode(std::string_view s)
{
    // As in decodeQ, a "%" without two hex digits after it is kept literally.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() + 0 && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

std::string headerToken(std::string_view rawValue)
{
    const std::string v = unfold(rawValue);
    // Example: " Text/Plain ; charset=x" becomes "text/plain", with white space inside the token
    // removed too; without a ';', the whole value is the token.
    size_t end = v.find(';');
    std::string t = v.substr(0, end);
    t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return isSpace(c); }), t.end());
    return lower(t);
}

std::string headerParameter(std::string_view rawValue, std::string_view name)
{
    const std::string v = unfold(rawValue);
    const std::string wanted = lower(name);
    std::vector<RawParameter> sections;
    const RawParameter* plain = nullptr;
    const std::vector<RawParameter> all = parseParameters(v);
    for (const RawParameter& p : all) {
        if (p.name != wanted)
            continue;
        // Numbered or extended parts go to sections; among plain parts only the first counts, and
        // sections win over it when both are present.
        if (p.section >= 0 || p.extended)
            sections.push_back(p);
        else if (!plain)
            plain = &p;
    }
    if (!sections.empty()) {
        // Sections sort by number, with an unnumbered extended part ("name*") counted as 0;
        // stable_sort keeps the file order for equal numbers.
        std::stable_sort(sections.begin(), sections.end(),
                         [](const RawParameter& a, const RawParameter& b) { return std::max(a.section, 0) < std::max(b.section, 0); });
        std::string charset;
        std::string bytes;
        for (size_t k = 0; k < sections.size(); ++k) {
            const RawParameter& p = sections[k];
            std::string_view value = p.value;
            // Only the first section can name a charset; if its value holds fewer than two quotes
            // it is used whole, as bytes with no charset, which toUtf8 then guesses.
            if (p.extended && k == 0) {
                // charset'language'value
                const size_t a = value.find('\'');
                const size_t b = a == std::string_view::npos ? a : value.find('\'', a + 1);
                if (b != std::string_view::npos) {
                    charset = std::string(value.substr(0, a));
                    value = value.substr(b + 1);
                }
            }
            bytes += p.extended ? percentDecode(value) : std::string(value);
        }
        // Example: name*0*=utf-8''a%20b; name*1=c gives charset "utf-8" and the bytes "a b"
        // followed by "c", so the result is "a bc".
        return toUtf8(bytes, charset);
    }
    // A plain value may still hold encoded words, which decodeHeaderText decodes; a missing
    // parameter gives "".
    if (plain)
        return decodeHeaderText(plain->value);
    return {};
}

std::string cleanHeaderText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Tabs and line breaks also become spaces here, unlike in cleanBodyText.
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            // C2 followed by 80–9F is the UTF-8 form of the C1 controls U+0080–U+009F; each one
            // becomes a single space.
            out += ' ';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string cleanBodyText(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // CR LF and a lone CR both become one LF.
        if (c == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t') {
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Other C0 controls and DEL become spaces; only tab and LF are kept.
            out += ' ';
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            out += ' ';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

namespace {

bool startsWithCi(std::string_view s, size_t i, std::string_view word)
{
    // word must be given in lower case, because only the text is folded before the comparison.
    if (i + word.size() > s.size())
        return false;
    for (size_t k = 0; k < word.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[i + k])) != word[k])
            return false;
    return true;
}

void appendEntity(std::string& out, std::string_view name)
{
    // "nbsp" maps to a plain space, so it takes part in the white space handling like any other
    // space.
    static const std::map<std::string, char32_t> named = {
        {"amp", '&'},     {"lt", '<'},       {"gt", '>'},      {"quot", '"'},    {"apos", '\''},
        {"nbsp", ' '},    {"copy", 0xA9},    {"reg", 0xAE},    {"yen", 0xA5},    {"hellip", 0x2026},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"laquo", 0xAB},  {"raquo", 0xBB},  {"middot", 0xB7},
        {"times", 0xD7},  {"divide", 0xF7},  {"trade", 0x2122}, {"euro", 0x20AC}, {"bull", 0x2022},
    };
    char32_t c = 0;
    if (!name.empty() && name[0] == '#') {
        // For a numeric reference, decimal digits are checked with hexValue and must be 0–9. Any
        // other character, or a value already past 0x10FFFF before the next digit, gives U+FFFD,
        // which also stops the value from overflowing.
        const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        const std::string_view digits = name.substr(hex ? 2 : 1);
        unsigned long v = 0;
        for (char d : digits) {
            const int h = hexValue(d);
            if (h < 0 || (!hex && h > 9) || v > 0x10FFFF) {
                v = 0xFFFD;
                break;
            }
            v = v * (hex ? 16 : 10) + static_cast<unsigned long>(h);
        }
        // Zero, surrogates and values past 0x10FFFF become U+FFFD; "#" with no digits leaves v at
        // 0 and so gives U+FFFD too. Example: "#x41" gives 0x41.
        c = (v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) ? 0xFFFD : static_cast<char32_t>(v);
    } else {
        const auto it = named.find(std::string(name));
        if (it == named.end()) {
            // An unknown name is written back unchanged as "&name;".
            out += '&';
            out.append(name);
            out += ';';
            return;
        }
        c = it->second;
    }
    appendUtf8(out, c);
}

} // namespace

std::string htmlToText(std::string_view h)
{
    std::string text;
    text.reserve(h.size());
    bool pendingSpace = false;
    // A new line first drops trailing spaces and any pending space, so no line ends in blanks.
    const auto newline = [&] {
        pendingSpace = false;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        text += '\n';
    };
    for (size_t i = 0; i < h.size();) {
        const char c = h[i];
        if (c == '<') {
            // A comment is skipped up to its "-->"; if there is none, the rest of the input is
            // dropped.
            if (h.compare(i, 4, "<!--") == 0) {
                const size_t end = h.find("-->", i + 4);
                i = end == std::string_view::npos ? h.size() : end + 3;
                continue;
            }
            const size_t close = h.find('>', i + 1);
            // A "<" with no ">" after it ends the text, and whatever follows it is dropped.
            if (close == std::string_view::npos) {
                i = h.size();
                break;
            }
            size_t n = i + 1;
            const bool closing = n < close && h[n] == '/';
            if (closing)
                ++n;
            size_t e = n;
            // The tag name is the run of letters and digits after "<" or "</", so "<br/>" and
            // "<BR>" both give "br".
            while (e < close && std::isalnum(static_cast<unsigned char>(h[e])))
                ++e;
            const std::string tag = lower(h.substr(n, e - n));
            i = close + 1;
            if (!closing && (tag == "script" || tag == "style" || tag == "head" || tag == "title")) {
                // Everything up to the matching end tag is not text.
                const std::string endTag = "</" + tag;
                size_t k = i;
                // The end tag is searched for without regard to case; without one, the rest of the
                // input is skipped.
                while (k < h.size() && !startsWithCi(h, k, endTag))
                    ++k;
                const size_t gt = h.find('>', k);
                i = gt == std::string_view::npos ? h.size() : gt + 1;
                continue;
            }
            if (tag == "br") {
                newline();
            } else if (tag == "p" || tag == "div" || tag == "tr" || tag == "li" || tag == "table" || tag == "blockquote" ||
                       tag == "pre" || tag == "ul" || tag == "ol" || tag == "hr" ||
                       (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6')) {
                // Block tags, opening or closing, start a new line only when the text does not
                // already end in one, so they never add an empty line on their own.
                if (!text.empty() && text.back() != '\n')
                    newline();
            } else if (tag == "td" || tag == "th") {
                // A closing cell tag leaves a pending space, which keeps the cells of a row apart.
                if (closing)
                    pendingSpace = true;
            }
            continue;
        }
        if (isSpace(c)) {
            // A run of white space becomes at most one space, and none at the start of a line.
            pendingSpace = !text.empty() && text.back() != '\n';
            ++i;
            continue;
        }
        if (pendingSpace) {
            text += ' ';
            pendingSpace = false;
        }
        if (c == '&') {
            // An entity is short: its ";" is looked for in the next 12 characters only.
            const size_t semi = h.substr(0, i + 13).find(';', i + 1);
            if (semi != std::string_view::npos) {
                appendEntity(text, h.substr(i + 1, semi - i - 1));
                i = semi + 1;
                continue;
            }
        }
        text += c;
        ++i;
    }
    // At most one empty line in a row, none at the start or end.
    std::string out;
    int newlines = 0;
    for (char c : text) {
        if (c == '\n') {
            ++newlines;
            continue;
        }
        // Newlines are counted and written only before the next character, at most two at a time:
        // leading ones are dropped because out is still empty, and trailing ones because no
        // character follows. Example: "a\n\n\n\nb" becomes "a\n\nb".
        if (!out.empty())
            out.append(static_cast<size_t>(std::min(newlines, 2)), '\n');
        newlines = 0;
        out += c;
    }
    return out;
}

} // namespace mailcore
