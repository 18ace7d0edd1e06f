/*
 * Checks reading and writing of JSON text: the two output forms, what the reader takes and
 * refuses, numbers kept as written, and lists of records taken out of a document. Many tests run a
 * table of texts through parse() and compare dump_compact() of the result, so reader and writer
 * are checked together. The later tests compare ways of reading that must agree: with and without
 * splitting a list between threads, and parse_with_records() against the same result worked out
 * from plain parse().
 */
#include "vault/model/json_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "vault/model/entry.h"

namespace kiv::json_text {
namespace {

TEST(JsonText, CompactFormIsOneLineWithSpacedSeparatorsAndOrderKept) {
    Json v = Json::object();
    v["z"] = 2;
    v["a"] = Json::array({"x", 1, nullptr, true});
    v["日本"] = "パスワード🔐";
    v["empty"] = Json::object();
    EXPECT_EQ(dump_compact(v),
              R"({"z": 2, "a": ["x", 1, null, true], "日本": "パスワード🔐", "empty": {}})");
}

TEST(JsonText, ControlCharactersAreEscapedLikeJsonRequires) {
    EXPECT_EQ(dump_compact(Json("a\nb\rc\td\be\ff\x01g\x1fh\"i\\j\x7f")),
              "\"a\\nb\\rc\\td\\be\\ff\\u0001g\\u001fh\\\"i\\\\j\x7f\"");
}

TEST(JsonText, IndentedFormUsesTwoBlanksCrLfAndNoFinalBreak) {
    const Json v = Json::parse(R"([{"site": "あ", "n": [1, 2], "o": {}}, []])");
    EXPECT_EQ(dump_indented_crlf(v),
              "[\r\n  {\r\n    \"site\": \"あ\",\r\n    \"n\": [\r\n      1,\r\n      2\r\n"
              "    ],\r\n    \"o\": {}\r\n  },\r\n  []\r\n]");
    EXPECT_EQ(dump_indented_crlf(Json::array()), "[]");
}

TEST(JsonText, ParseKeepsMemberOrderAndRoundTrips) {
    const std::string text = R"({"b": 1, "a": {"y": "ü", "x": [1.5, -3]}})";
    EXPECT_EQ(dump_compact(parse(text)), text);
}

TEST(JsonText, ParseRefusesBadInputWithADescription) {
    // Nesting this deep must end in a ParseError, not in a used-up call stack.
    const std::string deep(100000, '[');
    // In the fifth text 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte.
    // "[1] [2]" starts with a valid value and is refused for the text after it.
    const std::string cases[] = {"",    "{",       "[1,]", "\xff",          "\"\xc3\x28\"",
                                 "NaN", "[1] [2]", deep,   "\xEF\xBB\xBF[]"};
    for (const auto& c : cases) {
        try {
            parse(c);
            ADD_FAILURE() << "accepted: " << c.substr(0, 20);
        } catch (const ParseError& e) {
            EXPECT_STRNE(e.what(), "");
        }
    }
}

TEST(JsonText, ByteOrderMarkIsSkippedOnlyWhenAsked) {
    EXPECT_EQ(parse("\xEF\xBB\xBF{\"a\": 1}", true)["a"], 1);
    EXPECT_THROW(parse("\xEF\xBB\xBF{}"), ParseError);
}

TEST(JsonText, ALeadingMemberIsReadFromTheStartOfATextCutShort) {
    const std::string whole =
        R"({"format": 2, "list": [1, {"salt": "inner"}], "salt": "c2FsdA==", "entries": "t"})";
    // The first size at which the value is complete: the position of == plus three, for both signs
    // and the closing quote. One byte less leaves the string open.
    const std::size_t salt_end = whole.find("==\"") + 3;
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        const auto found = leading_text_member(std::string_view(whole).substr(0, size), "salt");
        if (size < salt_end) {
            // The longer of these prefixes already hold "salt": "inner", which must not be
            // returned because it belongs to an object inside the list.
            EXPECT_FALSE(found) << size;
        } else {
            EXPECT_EQ(found, "c2FsdA==") << size;
        }
    }
    struct Case {
        const char* text;
        std::optional<std::string> found;
    };
    // The first match decides, so a repeated member gives the earlier value, where parse() keeps
    // the last. Damage before the member means no result, while a missing closing brace after it
    // does no harm.
    const Case cases[] = {
        {R"({"salt": "a\u3042", "salt": "later"})", "a\u3042"},
        {R"({"salt": 5})", std::nullopt},
        {R"({"other": "x"})", std::nullopt},
        {R"(["salt", "x"])", std::nullopt},
        {R"({"bad": tru, "salt": "x"})", std::nullopt},
        {R"({"bad": "\xff", "salt": "x"})", std::nullopt},
        {R"(  {  "a" : null ,"salt":"x")", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leading_text_member(c.text, "salt"), c.found) << c.text;
    EXPECT_EQ(leading_text_member("\xEF\xBB\xBF{\"salt\": \"x\"}", "salt", true), "x");
    EXPECT_FALSE(leading_text_member("\xEF\xBB\xBF{\"salt\": \"x\"}", "salt"));
}

TEST(JsonText, NestingUpToTheLimitIsAccepted) {
    const std::string ok = std::string(MAX_DEPTH, '[') + std::string(MAX_DEPTH, ']');
    EXPECT_NO_THROW(parse(ok));
}

// Texts are scanned many bytes at a time up to the first byte that needs a closer look; such a
// byte must be found at every position, near the text's end included.
TEST(JsonText, EverySpecialByteIsSeenWhereverItStands) {
    struct Kind {
        std::string raw;    // as it stands in the JSON text
        std::string value;  // what the text then holds; empty for an error
    };
    // 0xC3 alone is an error because a b or the closing quote follows it instead of a continuation
    // byte. The plain quote ends the string early and leaves at least the final quote as extra
    // text.
    const Kind kinds[] = {
        {"\\n", "\n"},    {"\\\"", "\""}, {"\xC3\xA9", "\xC3\xA9"},
        {"\x7F", "\x7F"}, {"\x01", ""},   {"\x1F", ""},
        {"\t", ""},       {"\xFF", ""},   {"\xC3", ""},
        {"\"", ""},
    };
    for (std::size_t length :
         {std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17}, std::size_t{40}}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const auto& kind : kinds) {
                const std::string before(at, 'a');
                // The special piece takes one place of the length however many bytes it has: with
                // length 16 and at 15 there are fifteen a, the piece and no b.
                const std::string after(length - at - 1, 'b');
                const std::string text = "\"" + before + kind.raw + after + "\"";
                if (kind.value.empty()) {
                    EXPECT_THROW(parse(text), ParseError) << at << " of " << length;
                } else {
                    EXPECT_EQ(parse(text).get<std::string>(), before + kind.value + after)
                        << at << " of " << length;
                }
            }
        }
    }
}

}  // namespace
}  // namespace kiv::json_text

namespace kiv::json_text {
namespace {

TEST(JsonText, ReaderAcceptsWhatJsonAllows) {
    struct Case {
        std::string in, compact;
    };
    // -0 is read as the integer 0 and loses its sign, while 1.5e3 becomes a floating-point number.
    // The two long integers are the largest unsigned and the smallest signed 64-bit values. A
    // repeated key takes the last value but keeps its first place.
    const Case cases[] = {
        {" [1, -0, 1.5e3, -2E-2, 18446744073709551615, -9223372036854775808] ",
         "[1, 0, 1500.0, -0.02, 18446744073709551615, -9223372036854775808]"},
        {R"("\u00e9\ud83d\udd10\/\"\\\b\f\n\r\t")", "\"é🔐/\\\"\\\\\\b\\f\\n\\r\\t\""},
        {R"({"a": 1, "b": 2, "a": 3})", R"({"a": 3, "b": 2})"},
        {"{}", "{}"},
        {"[[], {}]", "[[], {}]"},
        {"true", "true"},
        {"null", "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dump_compact(parse(c.in)), c.compact) << c.in;
    }
}

// Numbers as records keep them: whatever the writer would spell otherwise, or cannot read at all,
// comes back as written and reads as no number; the rest are numbers as usual.
TEST(JsonText, NumbersKeptAsWrittenComeBackByteForByte) {
    struct Case {
        const char* text;
        bool raw;
    };
    // raw is true where the usual spelling would differ, as 1e15 would come back as 1e+15 and -0
    // as 0. It is also true for values out of range, such as 18446744073709551616, one more than
    // 64 bits hold. -0.0 is an ordinary number, since a floating-point zero keeps its sign.
    const Case cases[] = {
        {"123456789012345678901234567890", true},
        {"-98765432109876543210", true},
        {"18446744073709551616", true},
        {"1e15", true},
        {"1000000000000000.0", true},
        {"1e+15", false},
        {"1234567890123456.7", true},
        {"1.2345678901234567e+15", false},
        {"123456789012345.6", false},
        {"1E16", true},
        {"1e+16", false},
        {"1.50", true},
        {"-0", true},
        {"-0.0", false},
        {"1e400", true},
        {"-1e400", true},
        {"1e-400", true},
        {"NaN", true},
        {"Infinity", true},
        {"-Infinity", true},
        {"0", false},
        {"-3", false},
        {"18446744073709551615", false},
        {"0.5", false},
        {"2.5e-05", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json v = parse(c.text, Numbers::keep_as_written);
        EXPECT_EQ(dump_compact(v), c.text);
        // Exactly one of the two holds: either the value carries its own text or it is a number.
        EXPECT_EQ(raw_number_text(v).has_value(), c.raw);
        EXPECT_EQ(v.is_number(), !c.raw);
        // Inside records, lists and objects alike.
        const std::string doc = std::string(R"({"entries": [{"n": )") + c.text + R"(, "l": [)" +
                                c.text + R"(]}], "c": {"n": )" + c.text + "}}";
        const DocumentWithRecords read =
            parse_with_records(doc, "entries", Numbers::keep_as_written);
        ASSERT_TRUE(read.records.has_value());
        EXPECT_EQ(compact_json(*read.records),
                  std::string(R"([{"n": )") + c.text + R"(, "l": [)" + c.text + "]}]");
        EXPECT_EQ(dump_compact(read.rest),
                  std::string(R"({"entries": null, "c": {"n": )") + c.text + "}}");
    }
    // Splitting a long list between two threads keeps them as well.
    std::string list = "[";
    for (int i = 0; i < 2000; ++i)
        list += std::string(i > 0 ? ", " : "") + "{\"n\": 1e15, \"m\": 123456789012345678901}";
    list += "]";
    EXPECT_EQ(dump_compact(parse(list, false, 1, Numbers::keep_as_written)), list);
}

// Settings keep only what they cannot read, and strict reading keeps refusing it.
TEST(JsonText, UnreadableNumbersAreKeptOnlyWhenAsked) {
    // 1e15 and -0 can be read, so they lose their spelling here, unlike with keep_as_written; only
    // 1e400 and NaN stay as text.
    EXPECT_EQ(dump_compact(parse("[1e15, 1e400, NaN, -0]", Numbers::keep_unreadable)),
              "[1e+15, 1e400, NaN, 0]");
    for (const char* text : {"1e400", "NaN", "Infinity", "-Infinity", "[1e-400]"})
        EXPECT_THROW(parse(text), ParseError) << text;
}

TEST(JsonText, ReaderRefusesWhatJsonDoesNot) {
    const std::string cases[] = {
        "01",     "1.",          ".5",  "+1",       "1e",      "[1 2]",       "{\"a\" 1}",
        "{a: 1}", "{\"a\": 1,}", "'x'", "\"a\tb\"", "\"\\x\"", "\"\\ud800\"", "\"\\udc00x\"",
        "\"abc",  "tru",         "nul", "1e400",    "[",       "\"\\u12\"",
    };
    for (const auto& c : cases) {
        EXPECT_THROW(parse(c), ParseError) << c;
    }
}

}  // namespace
}  // namespace kiv::json_text

namespace kiv::json_text {
namespace {

// What reading a text gives: the compact form of the value, or the error message.
std::string outcome(const std::string& text, std::size_t split_min_size) {
    // Errors become text too, so comparing two outcomes also demands the same message. Only
    // ParseError is turned into text; another exception fails the test.
    try {
        return dump_compact(parse(text, false, split_min_size));
    } catch (const ParseError& e) {
        return std::string("error: ") + e.what();
    }
}

// Lists of records whose texts are full of what looks like a place to split a list ("}, {",
// "], [", escaped quotes), nested lists, and a member after the list.
std::string tricky_document(std::mt19937& rng) {
    // The pieces are already escaped for JSON, so a quote inside one never ends the string it is
    // put in.
    static const std::string pieces[] = {
        "}, {", "], [", "},{", "\\\"}, {\\\"", ", ", "\\\\", "鍵", "🔐", "a", "{\\\"x\\\": 1}",
    };
    const auto text = [&] {
        std::string s = "\"";
        for (unsigned k = rng() % 6; k > 0; --k)
            s += pieces[rng() % std::size(pieces)];
        return s + "\"";
    };
    std::string doc = "{\"entries\": [";
    for (unsigned i = 0, n = 1 + rng() % 40; i < n; ++i) {
        if (i > 0) doc += rng() % 2 ? ", " : ",";
        // About one item in four is a list, and a single one of these leaves the document without
        // records. Another one in four repeats "site", where the last value must win.
        switch (rng() % 4) {
            case 0:
                doc += "[" + text() + ", [" + text() + "]]";
                break;
            case 1:
                doc += "{\"site\": " + text() + ", \"site\": " + text() + "}";
                break;
            default:
                doc += "{\"site\": " + text() + ", \"note\": " + text() +
                       ", \"n\": " + std::to_string(rng() % 1000) + "}";
        }
    }
    return doc + "], \"categories\": [{\"key\": " + text() + "}]}";
}

// parse_with_records' result, in a form that compares: the records as JSON, then the rest.
std::string records_outcome(const std::string& doc, std::size_t split_min_size) {
    try {
        const DocumentWithRecords read = parse_with_records(doc, "entries", false, split_min_size);
        // A missing list reads "no records", which keeps it apart from an empty one, written as
        // [].
        return (read.records ? dump_compact(to_json(*read.records)) : "no records") + " | " +
               dump_compact(read.rest);
    } catch (const ParseError& e) {
        return std::string("error: ") + e.what();
    }
}

// The same worked out from parse(): the list of objects that is the document or its outer
// member "entries" becomes the records, with null left in its place.
std::string expected_records_outcome(const std::string& doc) {
    Json rest;
    try {
        rest = parse(doc);
    } catch (const ParseError& e) {
        return std::string("error: ") + e.what();
    }
    Json* list = rest.is_array() ? &rest : nullptr;
    // Only the outermost members are searched, so an "entries" deeper down stays where it is.
    if (const auto e = rest.find("entries"); e != rest.end() && e->is_array()) list = &*e;
    std::string records = "no records";
    // An empty list passes all_of and counts as a list of zero records. One item that is no object
    // keeps the whole list in the document.
    if (list != nullptr &&
        std::all_of(list->begin(), list->end(), [](const Json& v) { return v.is_object(); })) {
        // Written out before null takes its place, because list points into rest. If the document
        // itself is the list, all of rest becomes null.
        records = dump_compact(*list);
        *list = nullptr;
    }
    return records + " | " + dump_compact(rest);
}

TEST(JsonText, RecordListsAreTakenOutOfTheDocument) {
    struct Case {
        const char* doc;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"entries": [{"a": "x", "n": 1.5, "o": {"k": [true, null]}}, {}], "c": []})",
         R"([{"a": "x", "n": 1.5, "o": {"k": [true, null]}}, {}] | {"entries": null, "c": []})"},
        {R"([{"site": "\u3042\"\\", "site": "last"}])", R"([{"site": "last"}] | null)"},
        {R"({"entries": []})", R"([] | {"entries": null})"},
        // No list of objects: nothing is taken.
        {R"({"entries": "text"})", R"(no records | {"entries": "text"})"},
        {R"({"entries": [{"a": "1"}, 2]})", R"(no records | {"entries": [{"a": "1"}, 2]})"},
        {R"([[], {}])", R"(no records | [[], {}])"},
        {R"({"x": {"entries": [{}]}})", R"(no records | {"x": {"entries": [{}]}})"},
        {R"("entries")", R"(no records | "entries")"},
        // A repeated member: the last value decides, the first place stays.
        {R"({"entries": [{}], "x": 1, "entries": 5})", R"(no records | {"entries": 5, "x": 1})"},
        {R"({"entries": 5, "x": 1, "entries": [{}]})", R"([{}] | {"entries": null, "x": 1})"},
        {R"({"entries": [{"a": "1"}], "entries": [{"b": "2"}]})",
         R"([{"b": "2"}] | {"entries": null})"},
    };
    for (const auto& c : cases) {
        // Each document is read without and with splitting, and the helper that works the answer
        // out from parse() is held to the same hand-written text, since the random test below
        // relies on it.
        EXPECT_EQ(records_outcome(c.doc, SIZE_MAX), c.expected) << c.doc;
        EXPECT_EQ(records_outcome(c.doc, 1), c.expected) << c.doc;
        EXPECT_EQ(expected_records_outcome(c.doc), c.expected) << c.doc;
    }
    // Damaged records fail as parse() does, the byte-order mark included.
    for (const char* doc : {R"({"entries": [{"a": "x}]})", R"([{"a" "x"}])", "\xEF\xBB\xBF[{}]",
                            R"([{"a": "\ud800"}])", R"([{"a": 01}])"}) {
        EXPECT_EQ(records_outcome(doc, SIZE_MAX), expected_records_outcome(doc)) << doc;
        EXPECT_TRUE(records_outcome(doc, SIZE_MAX).starts_with("error: ")) << doc;
    }
}

TEST(JsonText, SplittingALongListBetweenTwoThreadsNeverChangesTheResult) {
    std::mt19937 rng(7);
    int valid = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string doc = tricky_document(rng);
        // Two in three documents are damaged: cut short, one byte changed, or nested too deep
        // near the end.
        switch (round % 3) {
            case 1:
                // The new length is less than the old, so at least the closing brace is gone and
                // the text cannot be valid.
                doc.resize(rng() % doc.size());
                break;
            case 2:
                // Changes a byte in the second half: for 101 bytes the index runs from 50 to 99.
                // The literal holds ten characters, hence the remainder by 10.
                doc[doc.size() / 2 + rng() % (doc.size() / 2)] = "\",]}[{:\\x\x01"[rng() % 10];
                break;
            default:
                break;
        }
        const std::string sequential = outcome(doc, SIZE_MAX);
        if (!sequential.starts_with("error: ")) ++valid;
        ASSERT_EQ(outcome(doc, 1), sequential) << doc;
        const std::string records = records_outcome(doc, SIZE_MAX);
        // The unsplit reading is compared with the answer from parse() first, then the split one
        // with the unsplit one, so a failure shows which step went wrong.
        ASSERT_EQ(records, expected_records_outcome(doc)) << doc;
        ASSERT_EQ(records_outcome(doc, 1), records) << doc;
    }
    // The 1000 undamaged rounds are readable by themselves; a higher count means that some changed
    // bytes still left valid JSON, so splitting was tried on such texts too.
    EXPECT_GT(valid, 1000);

    // A list whose second half nests deeper than the limit fails the same way either way.
    std::string deep =
        "[{\"a\": 1}, {\"a\": 2}, {\"a\": 3}, {\"a\": " + std::string(MAX_DEPTH, '[') +
        std::string(MAX_DEPTH, ']') + "}]";
    // The brackets stand inside a list and an object, so the nesting reaches MAX_DEPTH + 2.
    EXPECT_EQ(outcome(deep, 1), outcome(deep, SIZE_MAX));
    EXPECT_TRUE(outcome(deep, 1).starts_with("error: "));
}

}  // namespace
}  // namespace kiv::json_text
