/*
 * Keeps a record as one heap block, a table of slots followed by the names and values back to
 * back, and converts records and lists of them to and from JSON. Builder lays the block out:
 * from_json and set_text add members to it, it merges repeated names, and finish() copies the
 * result into a buffer of exact size. Members are not edited in place afterwards, so changing one
 * text rebuilds the record. Lookups walk the slots and return views into the buffer, which dangle
 * once the record is changed or destroyed. The buffer is null exactly when the member count is
 * zero.
 */
#include "vault/model/entry.h"

#include <openssl/crypto.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "vault/model/wipe.h"

namespace kiv {

// Where a member's name and value lie in the bytes after the slots.
struct Entry::Slot {
    // Both offsets count from the first byte after the slot table, not from the start of the
    // buffer.
    std::uint32_t name_at;
    std::uint32_t name_size;
    std::uint32_t value_at;
    std::uint32_t value_size;
    Kind kind;
};

namespace {

// Throws instead of letting a large size wrap when narrowed to 32 bits.
std::uint32_t checked_size(std::size_t n) {
    if (n > UINT32_MAX) throw std::length_error("an entry record is too large");
    return static_cast<std::uint32_t>(n);
}

}  // namespace

// A plain byte copy is enough because the slots hold offsets, not pointers.
Entry::Entry(const Entry& other) : count_(other.count_), size_(other.size_) {
    if (other.buffer_) {
        buffer_.reset(new char[size_]);
        std::memcpy(buffer_.get(), other.buffer_.get(), size_);
    }
}

Entry& Entry::operator=(const Entry& other) {
    // The copy is made before the old buffer is touched, so a failed allocation leaves this record
    // as it was.
    if (this != &other) *this = Entry(other);
    return *this;
}

Entry::Entry(Entry&& other) noexcept
    : buffer_(std::move(other.buffer_)), count_(other.count_), size_(other.size_) {
    // With the buffer gone the count must be zero too, or find() would walk a null slot table.
    other.count_ = 0;
    other.size_ = 0;
}

Entry& Entry::operator=(Entry&& other) noexcept {
    // Moving a record onto itself must do nothing, since the wipe below would destroy its own
    // text.
    if (this != &other) {
        // Wiped here because the assignment below frees the old buffer.
        if (buffer_) OPENSSL_cleanse(buffer_.get(), size_);
        buffer_ = std::move(other.buffer_);
        count_ = std::exchange(other.count_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Entry::~Entry() {
    if (buffer_) OPENSSL_cleanse(buffer_.get(), size_);
}

const Entry::Slot* Entry::slot_table() const {
    return std::launder(reinterpret_cast<const Slot*>(buffer_.get()));
}

const char* Entry::bytes() const {
    return buffer_.get() + count_ * sizeof(Slot);
}

Entry::Member Entry::member(std::size_t i) const {
    // The index is not checked: i must be below count_.
    const Slot& s = slot_table()[i];
    const char* b = bytes();
    return {{b + s.name_at, s.name_size}, {b + s.value_at, s.value_size}, s.kind};
}

std::optional<Entry::Member> Entry::find(std::string_view name) const {
    if (count_ == 0) return std::nullopt;  // no buffer at all
    const Slot* s = slot_table();
    const char* b = bytes();
    for (std::uint32_t i = 0; i < count_; ++i) {
        // Sizes are compared first, so memcmp never reads past the stored name.
        if (s[i].name_size == name.size() &&
            std::memcmp(b + s[i].name_at, name.data(), name.size()) == 0) {
            return member(i);
        }
    }
    return std::nullopt;
}

std::string_view Entry::text_ref(std::string_view name) const {
    const auto m = find(name);
    // Only a JSON null reads as empty; a text member holding the word null is returned as it is.
    if (!m || (m->kind == Kind::Json && m->value == "null")) return {};
    return m->value;
}

std::optional<std::string_view> Entry::text_view(std::string_view name) const {
    const auto m = find(name);
    if (!m || m->kind != Kind::Text) return std::nullopt;
    return m->value;
}

kiv::Json Entry::value(std::string_view name) const {
    const auto m = find(name);
    if (!m) return nullptr;
    if (m->kind == Kind::Text) return std::string(m->value);
    // Keeping numbers as written means a stored 1.50 does not turn into 1.5.
    return json_text::parse(m->value, json_text::Numbers::keep_as_written);
}

void Entry::set_text(std::string_view name, std::string_view value) {
    // The new record is complete before the old one is wiped, so name and value may be views into
    // this same record.
    Builder builder;
    bool replaced = false;
    for (std::size_t i = 0; i < count_; ++i) {
        const Member m = member(i);
        if (m.name == name) {
            builder.add(m.name, value, Kind::Text);
            replaced = true;
        } else {
            builder.add(m.name, m.value, m.kind);
        }
    }
    if (!replaced) builder.add(name, value, Kind::Text);
    *this = builder.finish();
}

Entry Entry::from_json(const kiv::Json& record) {
    if (!record.is_object()) throw std::invalid_argument("an entry record must be a JSON object");
    Builder builder;
    for (const auto& [name, value] : record.items()) {
        if (value.is_string()) {
            builder.add(name, value.get_ref<const std::string&>(), Kind::Text);
        } else {
            std::string compact = json_text::dump_compact(value);
            builder.add(name, compact, Kind::Json);
            // add() has copied the text into the wiped scratch, so this ordinary string is the
            // copy left to clear.
            vault::wipe(compact);
        }
    }
    return builder.finish();
}

kiv::Json Entry::to_json() const {
    kiv::Json out = kiv::Json::object();
    // Appending straight to the underlying list skips a search per key, which is sound because
    // Builder has already merged repeated names.
    auto& members = out.get_ref<kiv::Json::object_t&>();
    members.reserve(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        const Member m = member(i);
        members.emplace_back(std::string(m.name),
                             m.kind == Kind::Text
                                 ? kiv::Json(std::string(m.value))
                                 : json_text::parse(m.value, json_text::Numbers::keep_as_written));
    }
    return out;
}

void Entry::append_compact(std::string& out) const {
    if (count_ == 0) {
        out += "{}";
        return;
    }
    out += '{';
    for (std::size_t i = 0; i < count_; ++i) {
        const Member m = member(i);
        if (i > 0) out += ", ";
        json_text::append_text(m.name, out);
        out += ": ";
        if (m.kind == Kind::Text) {
            json_text::append_text(m.value, out);
        } else {
            // Already compact JSON, so it goes out unquoted and unescaped.
            out += m.value;
        }
    }
    out += '}';
}

// Compares member by member, so order counts, and the numbers 1.0 and 1 differ because their
// stored texts do.
bool operator==(const Entry& a, const Entry& b) {
    if (a.count_ != b.count_) return false;
    for (std::size_t i = 0; i < a.count_; ++i) {
        const Entry::Member x = a.member(i);
        const Entry::Member y = b.member(i);
        if (x.name != y.name || x.kind != y.kind || x.value != y.value) return false;
    }
    return true;
}

// --- building ---

Entry::Builder::~Builder() {
    vault::wipe(scratch_);
}

// The value runs to the end of the scratch text, so call this before appending anything else. With
// scratch "siteab", name_at 0 and value_at 4, the name is "site" and the value "ab".
void Entry::Builder::add(std::size_t name_at, std::size_t value_at, Kind kind) {
    const Pending added{name_at, value_at - name_at, value_at, scratch_.size() - value_at, kind};
    const char* const name = scratch_.data() + name_at;
    for (Pending& p : pending_) {
        // Names of one length are common ("site", "user", "note"): the first byte tells most of
        // them apart without a call.
        const char* const other = scratch_.data() + p.name_at;
        if (p.name_size == added.name_size &&
            (added.name_size == 0 ||
             (other[0] == name[0] && std::memcmp(other, name, added.name_size) == 0))) {
            // The earlier value's bytes stay in the scratch text, but nothing refers to them and
            // finish() leaves them out.
            p.value_at = added.value_at;
            p.value_size = added.value_size;
            p.kind = kind;
            return;
        }
    }
    pending_.push_back(added);
}

void Entry::Builder::add(std::string_view name, std::string_view value, Kind kind) {
    // Offsets are kept rather than pointers, since appending may move the scratch text.
    const std::size_t name_at = scratch_.size();
    scratch_.append(name);
    const std::size_t value_at = scratch_.size();
    scratch_.append(value);
    add(name_at, value_at, kind);
}

Entry Entry::Builder::finish() {
    Entry out;
    std::size_t text_size = 0;
    for (const Pending& p : pending_)
        text_size += p.name_size + p.value_size;
    out.count_ = checked_size(pending_.size());
    // Once the total fits in 32 bits, so does each offset and size cast below.
    out.size_ = checked_size(pending_.size() * sizeof(Slot) + text_size);
    if (out.size_ > 0) {
        out.buffer_.reset(new char[out.size_]);
        auto* slot = reinterpret_cast<Slot*>(out.buffer_.get());
        char* const bytes = out.buffer_.get() + pending_.size() * sizeof(Slot);
        // Runs over the text area only: members site=ab and n=1 get name offsets 0 and 6, and
        // value offsets 4 and 7.
        std::uint32_t at = 0;
        for (const Pending& p : pending_) {
            std::memcpy(bytes + at, scratch_.data() + p.name_at, p.name_size);
            std::memcpy(bytes + at + p.name_size, scratch_.data() + p.value_at, p.value_size);
            *slot++ = Slot{at, static_cast<std::uint32_t>(p.name_size),
                           at + static_cast<std::uint32_t>(p.name_size),
                           static_cast<std::uint32_t>(p.value_size), p.kind};
            at += static_cast<std::uint32_t>(p.name_size + p.value_size);
        }
    }
    // Cleared together, because the pending offsets mean nothing without the scratch text they
    // point into.
    pending_.clear();
    scratch_.clear();
    return out;
}

// --- lists ---

EntryList entry_list_from_json(const kiv::Json& list) {
    if (!list.is_array()) throw std::invalid_argument("an entry list must be a JSON list");
    EntryList out;
    out.reserve(list.size());
    // One element that is not an object throws, and the whole list is dropped.
    for (const auto& record : list)
        out.push_back(Entry::from_json(record));
    return out;
}

kiv::Json to_json(const EntryList& entries) {
    kiv::Json out = kiv::Json::array();
    auto& elements = out.get_ref<kiv::Json::array_t&>();
    elements.reserve(entries.size());
    for (const Entry& e : entries)
        elements.push_back(e.to_json());
    return out;
}

std::string compact_json(const EntryList& entries) {
    if (entries.empty()) return "[]";
    // Room for the punctuation too, so that the text holding the records is rarely moved (a move
    // leaves a copy behind in freed memory).
    std::size_t room = 2;
    for (const Entry& e : entries)
        room += e.footprint() + 4;
    std::string out;
    // The extra eighth leaves some room for escapes, which make text longer than its stored form;
    // beyond that the string still grows.
    out.reserve(room + room / 8);
    out += '[';
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) out += ", ";
        entries[i].append_compact(out);
    }
    out += ']';
    return out;
}

}  // namespace kiv
