#include "vault/model/json_text.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "vault/model/entry.h"
#include "vault/model/wipe.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kiv::json_text {
namespace {

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The binary subtype that marks a raw number.
constexpr std::uint8_t RAW_NUMBER_SUBTYPE = 'N';

// Length of the valid UTF-8 sequence starting at p (at most `left` bytes), or 0 when invalid.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t left) {
    const unsigned char b0 = p[0];
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (len > left || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
    }
    return len;
}

// Escapes \" \\ \b \f \n \r \t, other control characters as \u00xx in lower-case hex; all other
// text, non-ASCII included, stays as UTF-8. Text that is not valid UTF-8 is refused.
template <class String>
void append_string(std::string_view s, String& out) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const std::size_t len = utf8_sequence_length(p + i, n - i);
            if (len == 0) throw std::runtime_error("text that is not valid UTF-8 cannot be saved");
            i += len;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(s.data() + run, i - run);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += HEX[c >> 4];
                out += HEX[c & 0xF];
        }
        run = ++i;
    }
    out.append(s.data() + run, n - run);
    out += '"';
}

template <class String>
void append_value(const Json& v, String& out, int indent, int level) {
    const bool pretty = indent >= 0;
    auto newline = [&](int lvl) {
        out += "\r\n";
        out.append(static_cast<std::size_t>(indent * lvl), ' ');
    };
    if (v.is_object()) {
        if (v.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, member] : v.items()) {
            if (!first) out += pretty ? "," : ", ";
            first = false;
            if (pretty) newline(level + 1);
            append_string(key, out);
            out += ": ";
            append_value(member, out, indent, level + 1);
        }
        if (pretty) newline(level);
        out += '}';
    } else if (v.is_array()) {
        if (v.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& element : v) {
            if (!first) out += pretty ? "," : ", ";
            first = false;
            if (pretty) newline(level + 1);
            append_value(element, out, indent, level + 1);
        }
        if (pretty) newline(level);
        out += ']';
    } else if (v.is_string()) {
        append_string(v.get_ref<const std::string&>(), out);
    } else if (const auto raw = raw_number_text(v)) {
        out += *raw;
    } else {
        out += v.dump();
    }
}

// Thrown where an element of a record list is no object; nothing is built from the list then.
struct NotARecord {};

// A strict JSON reader (RFC 8259) building ordered objects directly. Strings are scanned in runs
// and checked to be UTF-8; nesting is limited to MAX_DEPTH, so the recursion is bounded.
class Reader {
public:
    Reader(std::string_view text, std::size_t split_min_size, Numbers numbers = Numbers::strict)
        : p_(reinterpret_cast<const unsigned char*>(text.data())),
          end_(p_ + text.size()),
          begin_(p_),
          split_min_size_(split_min_size),
          numbers_(numbers) {}

    Json document() {
        Json v;
        skip_space();
        if (records_ != nullptr && p_ != end_ && *p_ == '[') {
            read_records(1, v);  // v stays null when the records were taken
        } else {
            v = value(0);
        }
        skip_space();
        if (p_ != end_) fail();
        return v;
    }

    // From now on the document's record list (see parse_with_records) goes to `records`.
    void take_records(std::string_view list_key, std::optional<EntryList>& records) {
        records_key_ = list_key;
        records_ = &records;
    }

    // Reads the outer object's members up to `key` (see json_text.h); throws ParseError where the
    // text breaks off or is broken before it.
    std::optional<std::string> leading_text_member(std::string_view key) {
        skip_space();
        if (p_ == end_ || *p_ != '{') fail();
        ++p_;
        for (;;) {
            const std::string name = member_name();
            skip_space();
            if (name == key) {
                if (p_ == end_ || *p_ != '"') return std::nullopt;
                return string();
            }
            value(1);
            skip_space();
            if (p_ == end_ || *p_ != ',') fail();
            ++p_;
        }
    }

private:
    [[noreturn]] void fail() const {
        throw ParseError("JSONとして読めません（" + std::to_string(p_ - begin_ + 1) +
                         " バイト目）");
    }
    [[noreturn]] void fail_utf8() const {
        throw ParseError("UTF-8として読めない内容があります（" + std::to_string(p_ - begin_ + 1) +
                         " バイト目）");
    }

    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    void expect_word(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::memcmp(p_, word.data(), word.size()) != 0) {
            fail();
        }
        p_ += word.size();
    }

    Json value(int depth) {
        skip_space();
        if (p_ == end_) fail();
        switch (*p_) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"':
                return Json(string());
            case 't':
                expect_word("true");
                return Json(true);
            case 'f':
                expect_word("false");
                return Json(false);
            case 'n':
                expect_word("null");
                return Json(nullptr);
            default:
                return number();
        }
    }

    void enter(int depth) const {
        if (depth > MAX_DEPTH) throw ParseError("JSONの入れ子が深すぎます");
    }

    Json array(int depth) {
        enter(depth);
        ++p_;
        skip_space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return Json::array();
        }
        // Elements gather in this level's scratch list, so the result is allocated once, at its
        // final size.
        auto& pending = scratch_elements(depth);
        const std::size_t first = pending.size();
        read_elements(depth, pending);
        Json out = Json::array();
        auto& elements = out.get_ref<Json::array_t&>();
        elements.reserve(pending.size() - first);
        for (std::size_t i = first; i < pending.size(); ++i)
            elements.push_back(std::move(pending[i]));
        pending.resize(first);
        return out;
    }

    // Reads a list's elements through its closing ']' into `out`: elements of any kind (Json) or
    // entry records (Entry). A long list is split between this thread and a helper.
    template <class T>
    void read_elements(int depth, std::vector<T>& out) {
        std::unique_ptr<ListTail<T>> tail;
        if (!split_tried_ && static_cast<std::size_t>(end_ - p_) >= split_min_size_) {
            split_tried_ = true;
            tail = ListTail<T>::start(p_ + (end_ - p_) / 2, end_, depth, numbers_);
        }
        for (;;) {
            out.push_back(element<T>(depth));
            skip_space();
            if (tail && p_ == tail->comma) {
                // The guess was a real separator of this list: the rest is the helper's.
                if (tail->finish()) {
                    for (T& e : tail->elements)
                        out.push_back(std::move(e));
                    p_ = tail->end;
                    return;
                }
                tail.reset();  // the rest is not valid: read it here for the exact error
            }
            if (!list_continues()) return;
        }
    }

    template <class T>
    T element(int depth) {
        if constexpr (std::is_same_v<T, Entry>) {
            return record(depth);
        } else {
            return value(depth);
        }
    }

    // The second half of a long list, read by a helper thread while the reader reads the first
    // half. The split is a guess, made without knowing where texts start and end: a comma between
    // '}' or ']' and '{' or '['. The reader takes the helper's result only when its own reading
    // stops exactly on that comma, so the guess is then known to separate two elements of this
    // very list, and the helper has read what the reader itself would have read from there.
    template <class T>
    struct ListTail {
        const unsigned char* comma = nullptr;
        const unsigned char* end = nullptr;  // just past the list's ']'
        std::vector<T> elements;
        bool read = false;
        std::thread helper;

        // Nothing when no comma fits near `from` or no thread is to be had.
        static std::unique_ptr<ListTail> start(const unsigned char* from, const unsigned char* end,
                                               int depth, Numbers numbers) {
            const unsigned char* comma = split_point(from, end);
            if (comma == nullptr) return nullptr;
            auto tail = std::make_unique<ListTail>();
            tail->comma = comma;
            ListTail* t = tail.get();
            try {
                tail->helper =
                    std::thread([t, end, depth, numbers] { t->read_from(end, depth, numbers); });
            } catch (const std::system_error&) {
                return nullptr;
            }
            return tail;
        }

        ~ListTail() {
            if (helper.joinable()) helper.join();
            // A guess that was not taken may hold decrypted data (records wipe themselves).
            if constexpr (std::is_same_v<T, Json>) {
                for (Json& element : elements)
                    vault::wipe(element);
            }
        }

        // Waits for the helper; true when it read the rest of the list.
        bool finish() {
            helper.join();
            return read;
        }

        void read_from(const unsigned char* text_end, int depth, Numbers numbers) {
            try {
                const auto* first = comma + 1;
                Reader rest(std::string_view(reinterpret_cast<const char*>(first),
                                             static_cast<std::size_t>(text_end - first)),
                            SIZE_MAX, numbers);
                end = rest.list_rest(depth, elements);
                read = true;
            } catch (...) {
                read = false;  // the reader finds the fault itself if the split was real
            }
        }

        static const unsigned char* split_point(const unsigned char* from,
                                                const unsigned char* end) {
            constexpr std::size_t window = 1 << 20;
            const unsigned char* limit =
                end - from > static_cast<std::ptrdiff_t>(window) ? from + window : end;
            const auto is_space = [](unsigned char c) {
                return c == ' ' || c == '\n' || c == '\r' || c == '\t';
            };
            for (const unsigned char* c = from; c < limit; ++c) {
                c = static_cast<const unsigned char*>(
                    std::memchr(c, ',', static_cast<std::size_t>(limit - c)));
                if (c == nullptr) return nullptr;
                const unsigned char* before = c;
                while (before > from && is_space(before[-1]))
                    --before;
                const unsigned char* after = c + 1;
                while (after < end && is_space(*after))
                    ++after;
                if (before > from && (before[-1] == '}' || before[-1] == ']') && after < end &&
                    (*after == '{' || *after == '[')) {
                    return c;
                }
            }
            return nullptr;
        }
    };

    // Reads the elements of a list after a separating comma, through its closing ']', as array()
    // would; returns where reading stopped.
    template <class T>
    const unsigned char* list_rest(int depth, std::vector<T>& out) {
        split_tried_ = true;
        do {
            out.push_back(element<T>(depth));
        } while (list_continues());
        return p_;
    }

    // After an element of a list or a member of an object: true when a ',' follows, false at
    // the closing ']' or '}' given (either is consumed).
    bool continues(unsigned char close) {
        skip_space();
        if (p_ == end_) fail();
        if (*p_ == ',') {
            ++p_;
            return true;
        }
        if (*p_ != close) fail();
        ++p_;
        return false;
    }
    bool list_continues() { return continues(']'); }
    bool member_continues() { return continues('}'); }

    // The record list at its '[' into *records_: true. False when an element is no object: the
    // list is then read again as JSON values into `list`, and the caller decides what to make
    // of it.
    bool read_records(int depth, Json& list) {
        const unsigned char* const start = p_;
        try {
            *records_ = record_list(depth);
            return true;
        } catch (const NotARecord&) {
            records_->reset();
            p_ = start;
            list = array(depth);
            return false;
        }
    }

    // A list of entry records, at its '['.
    EntryList record_list(int depth) {
        enter(depth);
        ++p_;
        skip_space();
        EntryList out;
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return out;
        }
        read_elements(depth, out);
        return out;
    }

    // One entry record: an object read as object() would, straight into its one buffer. Texts
    // are decoded into the builder's scratch text; any other value is kept as its compact JSON.
    Entry record(int depth) {
        skip_space();
        if (p_ == end_) fail();
        if (*p_ != '{') throw NotARecord();
        enter(depth + 1);
        ++p_;
        skip_space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return Entry();
        }
        vault::WipedString& scratch = builder_.scratch();
        do {
            skip_space();
            if (p_ == end_ || *p_ != '"') fail();
            const std::size_t name_at = scratch.size();
            string_into(scratch);
            skip_space();
            if (p_ == end_ || *p_ != ':') fail();
            ++p_;
            skip_space();
            const std::size_t value_at = scratch.size();
            if (p_ != end_ && *p_ == '"') {
                string_into(scratch);
                builder_.add(name_at, value_at, Entry::Kind::Text);
            } else {
                Json value = this->value(depth + 1);
                std::string compact;
                append_value(value, compact, -1, 0);
                scratch.append(compact);
                vault::wipe(compact);
                vault::wipe(value);
                builder_.add(name_at, value_at, Entry::Kind::Json);
            }
        } while (member_continues());
        return builder_.finish();
    }

    // A member's name and the ':' after it.
    std::string member_name() {
        skip_space();
        if (p_ == end_ || *p_ != '"') fail();
        std::string name = string();
        skip_space();
        if (p_ == end_ || *p_ != ':') fail();
        ++p_;
        return name;
    }

    Json object(int depth) {
        enter(depth);
        ++p_;
        skip_space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return Json::object();
        }
        auto& pending = scratch_members(depth);
        const std::size_t first = pending.size();
        for (;;) {
            std::string key = member_name();
            // A repeated key keeps its first place and takes the last value.
            auto it = std::find_if(pending.begin() + static_cast<std::ptrdiff_t>(first),
                                   pending.end(), [&](const auto& m) { return m.first == key; });
            Json member;
            const bool records_member = depth == 1 && records_ != nullptr && key == records_key_;
            if (records_member) records_->reset();  // the last value decides
            skip_space();
            if (records_member && p_ != end_ && *p_ == '[') {
                read_records(depth + 1, member);  // member stays null when the records were taken
            } else {
                member = value(depth);
            }
            if (it == pending.end()) {
                pending.emplace_back(std::move(key), std::move(member));
            } else {
                it->second = std::move(member);
            }
            if (!member_continues()) break;
        }
        Json out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        members.reserve(pending.size() - first);
        for (std::size_t i = first; i < pending.size(); ++i)
            members.emplace_back(std::move(pending[i].first), std::move(pending[i].second));
        pending.resize(first);
        return out;
    }

    // Per-nesting-level scratch lists, reused across the values of one document. A deque keeps
    // the lists of outer levels in place while inner levels add theirs.
    std::vector<Json>& scratch_elements(int depth) {
        while (elements_.size() <= static_cast<std::size_t>(depth))
            elements_.emplace_back();
        return elements_[static_cast<std::size_t>(depth)];
    }
    std::vector<std::pair<std::string, Json>>& scratch_members(int depth) {
        while (members_.size() <= static_cast<std::size_t>(depth))
            members_.emplace_back();
        return members_[static_cast<std::size_t>(depth)];
    }

    unsigned hex4() {
        if (end_ - p_ < 4) fail();
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                v |= c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                v |= c - 'A' + 10;
            } else {
                fail();
            }
        }
        return v;
    }

    template <class String>
    static void append_utf8(char32_t cp, String& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Moves p_ past printable ASCII other than '"' and '\\', sixteen bytes at a time while it can,
    // to the first control character, non-ASCII byte, '"' or '\\'.
    void skip_plain_ascii() {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            // A signed compare: bytes of 0x80 and above are negative, so they count as below 0x20.
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                             _mm_cmplt_epi8(v, space));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
            if (mask != 0) {
                p_ += std::countr_zero(mask);
                return;
            }
            p_ += 16;
        }
#else
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t highs = 0x8080808080808080ULL;
        const auto has_zero_byte = [](std::uint64_t w) { return (w - ones) & ~w & highs; };
        while (end_ - p_ >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p_, sizeof w);
            const std::uint64_t special = (w | ((w - ones * 0x20) & ~w)) & highs;
            if ((special | has_zero_byte(w ^ (ones * '"')) | has_zero_byte(w ^ (ones * '\\'))) != 0)
                break;
            p_ += 8;
        }
#endif
        while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\')
            ++p_;
    }

    std::string string() {
        std::string out;
        string_into(out);
        return out;
    }

    // Reads the text at its opening quote and appends it to `out`.
    template <class String>
    void string_into(String& out) {
        ++p_;  // the opening quote
        // Most texts hold no escape: check them in place and copy them once.
        const unsigned char* const start = p_;
        for (;;) {
            skip_plain_ascii();
            if (p_ == end_) fail();
            if (*p_ == '"') {
                out.append(reinterpret_cast<const char*>(start),
                           static_cast<std::size_t>(p_ - start));
                ++p_;
                return;
            }
            if (*p_ < 0x80) break;  // an escape or a control character
            const std::size_t len = utf8_sequence_length(p_, static_cast<std::size_t>(end_ - p_));
            if (len == 0) fail_utf8();
            p_ += len;
        }
        out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
        for (;;) {
            const unsigned char* run = p_;
            skip_plain_ascii();
            out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
            if (p_ == end_) fail();
            const unsigned char c = *p_;
            if (c == '"') {
                ++p_;
                return;
            }
            if (c >= 0x80) {
                const std::size_t len =
                    utf8_sequence_length(p_, static_cast<std::size_t>(end_ - p_));
                if (len == 0) fail_utf8();
                out.append(reinterpret_cast<const char*>(p_), len);
                p_ += len;
                continue;
            }
            if (c < 0x20) fail();  // raw control characters are not allowed in strings
            ++p_;                  // the backslash
            if (p_ == end_) fail();
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    char32_t cp = hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail_utf8();
                        p_ += 2;
                        const char32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail_utf8();
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        fail_utf8();
                    }
                    append_utf8(cp, out);
                    break;
                }
                default:
                    --p_;
                    fail();
            }
        }
    }

    // One of the words some writers use for numbers JSON has no form for, when they are let in.
    std::optional<Json> number_word() {
        if (numbers_ == Numbers::strict) return std::nullopt;
        for (const std::string_view word : {"NaN", "Infinity", "-Infinity"}) {
            if (static_cast<std::size_t>(end_ - p_) >= word.size() &&
                std::memcmp(p_, word.data(), word.size()) == 0) {
                p_ += word.size();
                return raw_number(word);
            }
        }
        return std::nullopt;
    }

    Json number() {
        if (auto word = number_word()) return std::move(*word);
        const unsigned char* start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_ || !std::isdigit(*p_)) fail();
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && std::isdigit(*p_))
                ++p_;
        }
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !std::isdigit(*p_)) fail();
            while (p_ != end_ && std::isdigit(*p_))
                ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !std::isdigit(*p_)) fail();
            while (p_ != end_ && std::isdigit(*p_))
                ++p_;
        }
        const char* first = reinterpret_cast<const char*>(start);
        const char* last = reinterpret_cast<const char*>(p_);
        const std::string_view written(first, static_cast<std::size_t>(last - first));
        if (integral) {
            // A whole number in 64 bits is written back as it came, but for "-0".
            if (*first == '-') {
                std::int64_t v = 0;
                if (std::from_chars(first, last, v).ec == std::errc()) {
                    if (numbers_ == Numbers::keep_as_written && v == 0) return raw_number(written);
                    return Json(v);
                }
            } else {
                std::uint64_t v = 0;
                if (std::from_chars(first, last, v).ec == std::errc()) return Json(v);
            }
        }
        double d = 0;
        const auto result = std::from_chars(first, last, d);
        if (result.ec != std::errc() || !std::isfinite(d)) {
            if (numbers_ != Numbers::strict) return raw_number(written);
            throw ParseError("JSONとして読めません（数値が大きすぎます）");
        }
        Json value(d);
        if (numbers_ == Numbers::keep_as_written && value.dump() != written) {
            return raw_number(written);
        }
        return value;
    }

    const unsigned char* p_;
    const unsigned char* const end_;
    const unsigned char* const begin_;
    const std::size_t split_min_size_;
    const Numbers numbers_;
    bool split_tried_ = false;
    std::string_view records_key_;
    std::optional<EntryList>* records_ = nullptr;
    Entry::Builder builder_;
    std::deque<std::vector<Json>> elements_;
    std::deque<std::vector<std::pair<std::string, Json>>> members_;
};

// The text after its byte-order mark, which is refused unless skip_bom.
std::string_view without_bom(std::string_view text, bool skip_bom) {
    if (!text.starts_with(BOM)) return text;
    if (!skip_bom) throw ParseError("ファイルの先頭にBOM（バイトオーダーマーク）があります");
    return text.substr(BOM.size());
}

}  // namespace

Json parse(std::string_view text, bool skip_bom, std::size_t split_min_size, Numbers numbers) {
    return Reader(without_bom(text, skip_bom), split_min_size, numbers).document();
}

Json parse(std::string_view text, Numbers numbers, bool skip_bom) {
    return parse(text, skip_bom, SPLIT_MIN_SIZE, numbers);
}

Json raw_number(std::string_view text) {
    return Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), RAW_NUMBER_SUBTYPE);
}

std::optional<std::string_view> raw_number_text(const Json& value) {
    if (!value.is_binary()) return std::nullopt;
    const auto& bytes = value.get_binary();
    if (!bytes.has_subtype() || bytes.subtype() != RAW_NUMBER_SUBTYPE) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

DocumentWithRecords parse_with_records(std::string_view text, std::string_view list_key,
                                       bool skip_bom, std::size_t split_min_size, Numbers numbers) {
    DocumentWithRecords out;
    Reader reader(without_bom(text, skip_bom), split_min_size, numbers);
    reader.take_records(list_key, out.records);
    out.rest = reader.document();
    return out;
}

DocumentWithRecords parse_with_records(std::string_view text, std::string_view list_key,
                                       Numbers numbers, bool skip_bom) {
    return parse_with_records(text, list_key, skip_bom, SPLIT_MIN_SIZE, numbers);
}

std::optional<std::string> leading_text_member(std::string_view text, std::string_view key,
                                               bool skip_bom) {
    if (skip_bom && text.starts_with(BOM)) text.remove_prefix(BOM.size());
    try {
        return Reader(text, SIZE_MAX).leading_text_member(key);
    } catch (const ParseError&) {
        return std::nullopt;  // broken off (or broken) before the member
    }
}

void append_text(std::string_view text, std::string& out) {
    append_string(text, out);
}

std::string dump_compact(const Json& value) {
    std::string out;
    append_value(value, out, -1, 0);
    return out;
}

std::string dump_indented_crlf(const Json& value) {
    // Written where every buffer it outgrows is wiped (a plain export holds every password),
    // then copied once into a text of its size.
    vault::WipedString text;
    append_value(value, text, 2, 0);
    std::string out(text.data(), text.size());
    vault::wipe(text);
    return out;
}

}  // namespace kiv::json_text
