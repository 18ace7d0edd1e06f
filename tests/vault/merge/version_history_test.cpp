// The version member of the payload, and the rules that read it.

#include "vault/merge/version_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::merge {
namespace {

// Pins how a version record is stored and how two diverged histories are joined. The sample built
// here is written to JSON text and read back, so it holds awkward values: a name with quotes, a
// line break and non-ASCII text, a time too large for 32 bits, and an empty recovery stamp. The
// other tests feed small literals to the reader and the merge rules, several of them from both
// sides of the merge.
VersionInfo sample() {
    VersionInfo v;
    v.self = {"0123456789abcdef", 7};
    v.pc = "DESKTOP-\"A\"\n日本";
    v.ancestors = {{"aaaa", 6}, {"bbbb", 5}};
    v.master = {"fp-master", 1767348000123};
    v.recovery = {"", 0};
    return v;
}

TEST(VersionHistory, TheWrittenTextIsTheCompactJsonAndReadsBack) {
    const VersionInfo v = sample();
    std::string text;
    append_version_json(v, text);
    EXPECT_EQ(text, json_text::dump_compact(version_to_json(v)));
    const auto back = version_from_json(json_text::parse(text));
    // ASSERT ends the test on an empty optional, since the lines below dereference it.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->self, v.self);
    EXPECT_EQ(back->pc, v.pc);
    EXPECT_EQ(back->ancestors, v.ancestors);
    EXPECT_EQ(back->master, v.master);
    EXPECT_EQ(back->recovery, v.recovery);
}

TEST(VersionHistory, AMemberOfAnotherShapeIsNoVersion) {
    // Each text breaks the shape in its own way: a bare string, an empty id, a sequence number
    // given as text, an ancestor pair lacking its number, and a one-element master with recovery
    // left out. Rejection is an empty optional, not an exception.
    for (const char* text :
         {R"("v")",
          R"({"id": "", "seq": 1, "pc": "", "ancestors": [], "master": ["", 0], )"
          R"("recovery": ["", 0]})",
          R"({"id": "x", "seq": "1", "pc": "", "ancestors": [], "master": ["", 0], )"
          R"("recovery": ["", 0]})",
          R"({"id": "x", "seq": 1, "pc": "", "ancestors": [["y"]], "master": ["", 0], )"
          R"("recovery": ["", 0]})",
          R"({"id": "x", "seq": 1, "pc": "", "ancestors": [], "master": [""]})"}) {
        EXPECT_FALSE(version_from_json(json_text::parse(text)).has_value()) << text;
    }
}

TEST(VersionHistory, LineagesJoinNewestFirstEachIdOnce) {
    const std::vector<VersionRef> a{{"m2", 3}, {"base", 1}};
    const std::vector<VersionRef> b{{"o1", 2}, {"base", 1}};
    const std::vector<VersionRef> expected{{"m2", 3}, {"o1", 2}, {"base", 1}};
    EXPECT_EQ(merge_lineages(a, b), expected);
    // Swapping the arguments must not matter: sequence numbers 3, 2, 1 set the order, and "base",
    // held by both lists, appears once.
    EXPECT_EQ(merge_lineages(b, a), expected);
    EXPECT_EQ(top_seq(expected), 3);
}

TEST(VersionHistory, AKeyIsTakenFromTheSideThatChangedItOrTheLaterChange) {
    // A side counts as changed when its stamp differs from the base in key or in time, so {"k0",
    // 300} is a change although the key is the old one. A lone change wins even with an earlier
    // time (50 against 100). When both changed, the later time wins, and at equal times the
    // greater key, so both sides settle on "k2".
    const KeyStamp base{"k0", 100};
    struct Case {
        const char* name;
        const KeyStamp* base;
        KeyStamp mine, other;
        bool take_other;
    } cases[] = {
        {"neither changed", &base, {"k0", 100}, {"k0", 100}, false},
        {"only mine changed", &base, {"k1", 200}, {"k0", 100}, false},
        {"only the other changed", &base, {"k0", 100}, {"k2", 50}, true},
        {"the other set it again, alike", &base, {"k1", 200}, {"k0", 300}, true},
        {"set again alike, but mine later", &base, {"k1", 400}, {"k0", 300}, false},
        {"both, the other later", &base, {"k1", 200}, {"k2", 300}, true},
        {"both, mine later", &base, {"k1", 300}, {"k2", 200}, false},
        {"both at once: the greater key", &base, {"k1", 200}, {"k2", 200}, true},
        {"both at once, seen from the other side", &base, {"k2", 200}, {"k1", 200}, false},
        {"no base, the other later", nullptr, {"k1", 200}, {"k2", 300}, true},
        {"no base, as old: mine stays", nullptr, {"k2", 0}, {"k1", 0}, false},
        {"no base, as old, either way", nullptr, {"k1", 0}, {"k2", 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(take_other_key(c.base, c.mine, c.other), c.take_other) << c.name;
}

TEST(VersionHistory, IdsOfMergesAreTheSameWhicheverSideMergesAndDifferByBase) {
    EXPECT_EQ(merged_version_id("a", "b", "base"), merged_version_id("b", "a", "base"));
    EXPECT_NE(merged_version_id("a", "b", "base"), merged_version_id("a", "b", "other"));
    EXPECT_NE(new_version_id(), new_version_id());
    // An empty last argument gives an empty fingerprint, not a digest of the other two.
    EXPECT_EQ(key_fingerprint("s", "h", ""), "");
    EXPECT_NE(key_fingerprint("s", "h", "w"), key_fingerprint("s", "hw", ""));
    EXPECT_NE(key_fingerprint("s", "h", "w1"), key_fingerprint("s", "h", "w2"));
}

}  // namespace
}  // namespace kiv::merge
