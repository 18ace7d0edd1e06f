#pragma once

// One entry record as the store holds it: its members in their order, each a name and a value.
// A value is text, or, for the rare member that is not text (a number, a list, null ...), that
// value's compact JSON, kept as it came so that it is written back unchanged. The whole record
// lives in one buffer, which is wiped when the record goes: a vault of thousands of entries is
// read, copied and freed with one allocation per entry.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vault/model/json_text.h"
#include "vault/model/wipe.h"

namespace kiv {

class Entry {
public:
    enum class Kind : std::uint8_t { Text, Json };
    struct Member {
        std::string_view name;
        std::string_view value;  // the text, or the compact JSON of a value that is not text
        Kind kind;
    };

    Entry() = default;
    Entry(const Entry& other);
    Entry& operator=(const Entry& other);
    Entry(Entry&& other) noexcept;
    Entry& operator=(Entry&& other) noexcept;
    ~Entry();

    // Throws std::invalid_argument unless `record` is a JSON object.
    static Entry from_json(const kiv::Json& record);
    kiv::Json to_json() const;
    // Appends the record in json_text::dump_compact's form.
    void append_compact(std::string& out) const;

    std::size_t size() const { return count_; }
    // The bytes the record takes (its names and values and their places).
    std::size_t footprint() const { return size_; }
    bool empty() const { return count_ == 0; }
    Member member(std::size_t i) const;
    std::optional<Member> find(std::string_view name) const;
    bool contains(std::string_view name) const { return find(name).has_value(); }
    // "" when absent or null, the text of a text member, the compact JSON of any other value.
    std::string text(std::string_view name) const { return std::string(text_ref(name)); }
    // The same without a copy, valid while the record is unchanged.
    std::string_view text_ref(std::string_view name) const;
    // The text of a text member; nothing when the member is absent or not text.
    std::optional<std::string_view> text_view(std::string_view name) const;
    // The member as JSON; null when absent.
    kiv::Json value(std::string_view name) const;

    // Makes member `name` the text `value`: in its place when present, else last.
    void set_text(std::string_view name, std::string_view value);

    // Same members in the same order with the same values (a non-text value compares by its
    // compact JSON).
    friend bool operator==(const Entry& a, const Entry& b);

    class Builder;

private:
    struct Slot;
    const Slot* slot_table() const;
    const char* bytes() const;

    std::unique_ptr<char[]> buffer_;  // the slots, then every name and value
    std::uint32_t count_ = 0;
    std::uint32_t size_ = 0;  // of the whole buffer
};

// Gathers one record's members, then makes the Entry. Names and values are appended to scratch()
// and announced with add(); a repeated name keeps its first place and takes the last value, as
// the JSON reader does for objects. The scratch text is wiped as it grows and when the builder
// goes.
class Entry::Builder {
public:
    Builder() = default;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;
    ~Builder();

    vault::WipedString& scratch() { return scratch_; }
    // A member whose name and value are the scratch text's [name_at, value_at) and [value_at, end).
    void add(std::size_t name_at, std::size_t value_at, Kind kind);
    void add(std::string_view name, std::string_view value, Kind kind);
    // The record of the members added since the last finish(); the builder starts over.
    Entry finish();

private:
    struct Pending {
        std::size_t name_at, name_size, value_at, value_size;
        Kind kind;
    };
    vault::WipedString scratch_;  // wiped wherever it moves as it grows
    std::vector<Pending> pending_;
};

using EntryList = std::vector<Entry>;

// Throws std::invalid_argument unless `list` is a JSON list of objects.
EntryList entry_list_from_json(const kiv::Json& list);
kiv::Json to_json(const EntryList& entries);
// The list in json_text::dump_compact's form.
std::string compact_json(const EntryList& entries);

// A JSON document read with its list of entry records taken out: the document itself when it is
// a list, else the list that is its outer object's member of the given name.
struct DocumentWithRecords {
    kiv::Json rest;                    // the document with null in place of that list
    std::optional<EntryList> records;  // nothing when there was no such list
};

namespace json_text {

// As parse(), reading the record list (see DocumentWithRecords) straight into Entry records.
// A list with an element that is no object is left in `rest` as JSON values. Where the member
// is repeated, the last one decides, as for any other member.
DocumentWithRecords parse_with_records(std::string_view text, std::string_view list_key,
                                       bool skip_bom = false,
                                       std::size_t split_min_size = SPLIT_MIN_SIZE,
                                       Numbers numbers = Numbers::strict);
DocumentWithRecords parse_with_records(std::string_view text, std::string_view list_key,
                                       Numbers numbers, bool skip_bom = false);

}  // namespace json_text

}  // namespace kiv
