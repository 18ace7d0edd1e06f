// The three-way merge of two versions against their base: the input builds a small base and the
// edits of each side (adds, changes of password or title, deletions, moves; from a small alphabet,
// so that equal records and equal names are frequent). Nothing a side added or changed is lost,
// a side without changes gives the other's version exactly, and the merge never fails.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "vault/merge/three_way_merge.h"
#include "vault/model/entry.h"

namespace {

using kiv::Entry;
using kiv::EntryList;
using kiv::Json;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Entry make_entry(unsigned code) {
    static const char* const CATEGORIES[] = {"web", "sns"};
    static const char* const SITES[] = {"a", "b", "c"};
    static const char* const USERS[] = {"u", "v"};
    return Entry::from_json(Json{{"category", CATEGORIES[code % 2]},
                                 {"site", SITES[(code / 2) % 3]},
                                 {"user", USERS[(code / 6) % 2]},
                                 {"password", std::to_string((code / 12) % 4)}});
}

// A side's edits of its copy of the base: a count, then one byte of kind and one of detail each.
EntryList edited(const EntryList& base, Input& in) {
    EntryList out = base;
    const unsigned edits = in.next() % 6;
    for (unsigned i = 0; i < edits; ++i) {
        const unsigned kind = in.next() % 5;
        const unsigned detail = in.next();
        const std::size_t at = out.empty() ? 0 : detail % out.size();
        switch (kind) {
            case 0:
                out.push_back(make_entry(detail));
                break;
            case 1:
                if (!out.empty()) out[at].set_text("password", "x" + std::to_string(detail % 3));
                break;
            case 2:
                if (!out.empty()) out[at].set_text("site", "t" + std::to_string(detail % 2));
                break;
            case 3:
                if (!out.empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            default:
                if (out.size() > 1) std::swap(out[at], out[(at + 1) % out.size()]);
                break;
        }
    }
    return out;
}

// Whether `merged` holds `e`, or `e` with the conflict suffix after its title.
bool holds(const EntryList& merged, const Entry& e) {
    Entry suffixed = e;
    suffixed.set_text("site",
                      std::string(e.text_ref("site")) + std::string(kiv::merge::CONFLICT_SUFFIX));
    return std::any_of(merged.begin(), merged.end(),
                       [&](const Entry& m) { return m == e || m == suffixed; });
}

bool in_list(const EntryList& list, const Entry& e) {
    return std::find(list.begin(), list.end(), e) != list.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kiv;
    Input in(data, size);
    EntryList base;
    for (unsigned n = in.next() % 8; n > 0; --n)
        base.push_back(make_entry(in.next()));
    const EntryList mine = edited(base, in);
    const EntryList other = edited(base, in);
    const Json categories = Json::array(
        {Json{{"key", "web"}, {"label", "Web"}}, Json{{"key", "sns"}, {"label", "SNS"}}});

    const merge::MergeResult result =
        merge::three_way({base, categories}, {mine, categories}, {other, categories});
    // What either side added or changed is there (the other side's maybe under the suffix).
    for (const Entry& e : mine) {
        if (!in_list(base, e)) KIV_FUZZ_CHECK(in_list(result.entries, e));
    }
    for (const Entry& e : other) {
        if (!in_list(base, e)) KIV_FUZZ_CHECK(holds(result.entries, e));
    }
    KIV_FUZZ_CHECK(result.categories == categories);

    // A side without changes takes the other's version exactly: two copies converge.
    const merge::MergeResult took_other =
        merge::three_way({base, categories}, {base, categories}, {other, categories});
    KIV_FUZZ_CHECK(took_other.entries == other);
    const merge::MergeResult kept_mine =
        merge::three_way({base, categories}, {mine, categories}, {base, categories});
    KIV_FUZZ_CHECK(kept_mine.entries == mine);
    KIV_FUZZ_CHECK(!kept_mine.counts.any());
    return 0;
}
