/*
 * Tests the compact record that holds one vault entry as an ordered run of named members, each
 * marked as text or as JSON. The JSON samples pass through from_json and back, both as values and
 * as compact text, and the result must match what the JSON library side gives. Other tests cover
 * reading members as text, changing them in place, copying and moving, and the builder that
 * assembles a record member by member. Tests pick samples by index, so their order matters.
 */
#include "vault/model/entry.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace kiv {
namespace {

// Records of every kind of member: texts needing escapes, non-ASCII, empty names and values,
// numbers, null, nested values, and no members at all.
const char* const RECORDS[] = {
    R"({})",
    R"({"category": "web", "site": "例.jp", "user": "", "password": "p\"w\\\n\t\u0001", "": "x"})",
    R"({"n": 12, "f": -1.5, "b": false, "z": null, "list": [1, "a", {"k": null}], "o": {}})",
    R"({"🔐": "鍵", "note": "line1\r\nline2", "updated": "2026-01-15 09:30"})",
};

TEST(Entry, JsonRoundTripKeepsMembersOrderAndForm) {
    for (const char* text : RECORDS) {
        const Json json = json_text::parse(text);
        const Entry e = Entry::from_json(json);
        EXPECT_EQ(e.size(), json.size()) << text;
        EXPECT_EQ(e.to_json(), json) << text;
        std::string compact;
        // The compact text is checked against the dump of the source JSON, so escapes, spacing and
        // member order have to agree exactly.
        e.append_compact(compact);
        EXPECT_EQ(compact, json_text::dump_compact(json)) << text;
    }
    EntryList list;
    for (const char* text : RECORDS)
        list.push_back(Entry::from_json(json_text::parse(text)));
    EXPECT_EQ(compact_json(list), json_text::dump_compact(to_json(list)));
    // The empty list is checked on its own, as it has no first element to write before any
    // separator.
    EXPECT_EQ(compact_json(EntryList{}), "[]");
    EXPECT_EQ(entry_list_from_json(to_json(list)), list);
}

TEST(Entry, MembersReadAsTextByTheEntryRule) {
    const Entry e = Entry::from_json(json_text::parse(RECORDS[2]));
    struct Case {
        const char* name;
        const char* text;                      // text()
        std::optional<std::string_view> view;  // text_view()
    };
    // text() turns numbers and lists into their JSON form and gives an empty string for null or
    // missing members, while text_view() answers for text members alone and is otherwise nullopt.
    const Case cases[] = {
        {"n", "12", std::nullopt},
        {"z", "", std::nullopt},
        {"list", R"([1, "a", {"k": null}])", std::nullopt},
        {"missing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e.text(c.name), c.text) << c.name;
        EXPECT_EQ(e.text_view(c.name), c.view) << c.name;
    }
    // A null member exists and a missing one does not. Since value() gives null for a missing
    // name, contains() is what tells the two apart.
    EXPECT_TRUE(e.contains("z"));
    EXPECT_FALSE(e.contains("missing"));
    EXPECT_EQ(e.value("o"), Json::object());
    EXPECT_TRUE(e.value("missing").is_null());

    const Entry texts = Entry::from_json(json_text::parse(RECORDS[1]));
    EXPECT_EQ(texts.text_view("site"), "例.jp");
    // The parsed text holds the real characters, so the escape for U+0001 has become a single
    // byte.
    EXPECT_EQ(texts.text("password"), "p\"w\\\n\t\x01");
    // An empty name is an ordinary member name and not a sign of absence.
    EXPECT_EQ(texts.text_view(""), "x");
    EXPECT_EQ(texts.member(0).name, "category");
    EXPECT_EQ(texts.member(0).kind, Entry::Kind::Text);
}

TEST(Entry, SetTextReplacesInPlaceOrAppends) {
    Entry e = Entry::from_json(json_text::parse(R"({"category": "web", "n": 1, "site": "s"})"));
    e.set_text("category", "other");
    // The number 1 becomes text at its old position, so the member's kind changes with its value;
    // "updated" is new and goes to the end.
    e.set_text("n", "now text");
    e.set_text("updated", "t");
    EXPECT_EQ(json_text::dump_compact(e.to_json()),
              R"({"category": "other", "n": "now text", "site": "s", "updated": "t"})");
    Entry empty;
    empty.set_text("a", "");
    EXPECT_EQ(empty.to_json(), (Json{{"a", ""}}));
}

TEST(Entry, CopiesAreIndependentAndMovesLeaveNothing) {
    Entry original = Entry::from_json(json_text::parse(RECORDS[1]));
    Entry copy = original;
    EXPECT_EQ(copy, original);
    // A copy that shared storage with its source would change the original's site here as well.
    copy.set_text("site", "changed");
    EXPECT_NE(copy, original);
    EXPECT_EQ(original.text("site"), "例.jp");

    Entry moved = std::move(copy);
    EXPECT_EQ(moved.text("site"), "changed");
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from record is empty
    // Assigning over a record that already holds members must replace them all, first with a copy
    // and then with an empty record.
    moved = original;
    EXPECT_EQ(moved, original);
    moved = Entry();
    EXPECT_TRUE(moved.empty());
}

TEST(Entry, EqualityTakesOrderKindAndValue) {
    const auto record = [](const char* text) { return Entry::from_json(json_text::parse(text)); };
    EXPECT_EQ(record(R"({"a": "1", "b": "2"})"), record(R"({"a": "1", "b": "2"})"));
    // The same members in another order make a different record, because the order is part of what
    // is stored.
    EXPECT_NE(record(R"({"a": "1", "b": "2"})"), record(R"({"b": "2", "a": "1"})"));
    // The text "1" and the number 1 share the same characters, so the kind has to be compared too.
    EXPECT_NE(record(R"({"a": "1"})"), record(R"({"a": 1})"));
    EXPECT_NE(record(R"({"a": "1"})"), record(R"({"a": "1", "b": "2"})"));
}

TEST(Entry, BuilderKeepsTheFirstPlaceAndTheLastValueOfARepeatedName) {
    Entry::Builder builder;
    builder.add("site", "first", Entry::Kind::Text);
    builder.add("n", "1", Entry::Kind::Json);
    // The second "site" overwrites the value in the first slot, giving site then n. Because n was
    // added as Json, its "1" comes out as a number and not as a quoted text.
    builder.add("site", "last", Entry::Kind::Text);
    const Entry e = builder.finish();
    EXPECT_EQ(json_text::dump_compact(e.to_json()), R"({"site": "last", "n": 1})");
    // The builder starts over after finish().
    builder.add("x", "y", Entry::Kind::Text);
    EXPECT_EQ(builder.finish().to_json(), (Json{{"x", "y"}}));
}

TEST(Entry, OnlyObjectsBecomeRecords) {
    EXPECT_THROW(Entry::from_json(Json::array()), std::invalid_argument);
    EXPECT_THROW(Entry::from_json(Json("text")), std::invalid_argument);
    // One element that is not an object rejects the whole list; the valid record before it is not
    // returned.
    EXPECT_THROW(entry_list_from_json(json_text::parse(R"([{}, 1])")), std::invalid_argument);
    EXPECT_THROW(entry_list_from_json(Json::object()), std::invalid_argument);
}

}  // namespace
}  // namespace kiv
