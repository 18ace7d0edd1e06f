// A model of PCs sharing one vault through a synced folder, run over seeded random rounds. Each
// round gives two or three PCs a folder of their own with a copy of the vault file and an unlocked
// store; a list of steps has the PCs change the vault and take in what arrived, while a sync
// client moves files between the folders in the ways real ones do (the round's style says which).
// The model keeps its own account of what must survive. After the steps it delivers whatever is
// still on its way and lets every PC take in the file and every conflict copy until nothing
// changes any more; then every PC must hold the same contents, nothing any PC added or changed
// may be missing unless a PC that held it removed it, a further take-in writes nothing, and the
// vault opens with the master password set last.
//
// A failing round is shrunk to a shorter list of steps that still fails the same way; the failure
// names its seed and that list. Environment:
//   KIV_SYNC_MODEL_ROUNDS       rounds per style (default DEFAULT_ROUNDS)
//   KIV_SYNC_MODEL_FIRST_ROUND  the first round's number (default 0): other seeds, same styles
//   KIV_SYNC_MODEL_SECONDS      no new round of a style starts after this many seconds
//   KIV_SYNC_MODEL_KEEP_GOING  1: a failing round is told in a line, unshrunk, and the next runs
//   KIV_SYNC_MODEL_SEED         runs that seed's round alone (in its style's test)
//   KIV_SYNC_MODEL_STEPS        with the seed: runs these steps instead of the seed's own list
//                               (as a failure prints them: "kind PC PC number; ...")

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/data_file.h"
#include "support/test_env.h"
#include "vault/fake_clock.h"
#include "vault/files/atomic_file.h"
#include "vault/files/file_copy.h"
#include "vault/merge/conflict_copies.h"
#include "vault/merge/other_vault.h"
#include "vault/model/default_categories.h"
#include "vault/model/json_text.h"
#include "vault/model/vault_file.h"
#include "vault/store/backups.h"
#include "vault/store/password_store.h"
#include "vault/vault_test_helpers.h"

namespace kiv::sync_model {
namespace {
namespace fs = std::filesystem;

#ifdef _WIN32
// Under Wine every file operation costs many times more.
constexpr int DEFAULT_ROUNDS = 8;
#else
constexpr int DEFAULT_ROUNDS = 30;
#endif

// Which of the sync client's ways a round uses (besides copying a file over another PC's, which
// every style does).
enum class Style {
    copy,            // nothing else
    renamed_copy,    // the receiving PC's own file renamed into a conflict copy, the other's in
                     // its place (the PC that saved second, on OneDrive or Dropbox)
    copy_beside,     // the arriving file left beside as a conflict copy
    older_copy,      // an older copy of the other PC's file, one that never saw its latest save
    late_and_twice,  // deliveries some steps late, and deliveries twice
    slow_write,      // a file written in place slowly: a save meets it half-written
    swap_at_rename,  // the file replaced between a save's last look and its rename, or gone,
                     // empty or half-written there for a while
    shared_backups,  // conflict copies of both kinds, and one backup folder for all PCs
    everything,      // all of them; the backup folder shared in half of the rounds
};

constexpr Style STYLES[] = {Style::copy,           Style::renamed_copy,   Style::copy_beside,
                            Style::older_copy,     Style::late_and_twice, Style::slow_write,
                            Style::swap_at_rename, Style::shared_backups, Style::everything};
constexpr std::uint64_t STYLE_COUNT = sizeof STYLES / sizeof STYLES[0];

const char* style_name(Style style) {
    switch (style) {
        case Style::copy:
            return "copy";
        case Style::renamed_copy:
            return "renamed_copy";
        case Style::copy_beside:
            return "copy_beside";
        case Style::older_copy:
            return "older_copy";
        case Style::late_and_twice:
            return "late_and_twice";
        case Style::slow_write:
            return "slow_write";
        case Style::swap_at_rename:
            return "swap_at_rename";
        case Style::shared_backups:
            return "shared_backups";
        case Style::everything:
            return "everything";
    }
    return "";
}

// gtest names the tests and their failures after it.
void PrintTo(Style style, std::ostream* out) {
    *out << style_name(style);
}

// One step. A PC's own acts use `pc`; the sync client's carry a file from `pc` to `other`.
// `n` picks an entry, a category, a backup or an older version (modulo how many there are then),
// so that any list of steps runs, also one with steps taken out.
enum class Kind {
    add_entry,
    edit_password,
    edit_note,
    delete_entry,
    add_category,
    rename_category,
    change_master,
    enable_recovery,
    disable_recovery,
    restore_backup,
    take_in_file,
    take_in_copies,
    save_again,
    // the sync client
    copy_over,
    rename_aside,
    leave_beside,
    older_copy,
    send_late,
    deliver_late,
    deliver_twice,
    start_slow_write,
    finish_slow_write,
    swap_at_rename,
    vanish_at_rename,
};

constexpr const char* KIND_NAMES[] = {
    "add_entry",        "edit_password",     "edit_note",      "delete_entry",
    "add_category",     "rename_category",   "change_master",  "enable_recovery",
    "disable_recovery", "restore_backup",    "take_in_file",   "take_in_copies",
    "save_again",       "copy_over",         "rename_aside",   "leave_beside",
    "older_copy",       "send_late",         "deliver_late",   "deliver_twice",
    "start_slow_write", "finish_slow_write", "swap_at_rename", "vanish_at_rename"};
static_assert(sizeof KIND_NAMES / sizeof KIND_NAMES[0] ==
              static_cast<std::size_t>(Kind::vanish_at_rename) + 1);

bool is_sync_act(Kind kind) {
    return kind >= Kind::copy_over;
}

struct Step {
    Kind kind;
    int pc;
    int other;
    std::uint32_t n;
};

char pc_letter(int pc) {
    return static_cast<char>('A' + pc);
}

std::string to_text(const Step& s) {
    std::string out = KIND_NAMES[static_cast<std::size_t>(s.kind)];
    out += ' ';
    out += pc_letter(s.pc);
    out += ' ';
    out += is_sync_act(s.kind) ? pc_letter(s.other) : '-';
    out += ' ' + std::to_string(s.n);
    return out;
}

std::string to_text(const std::vector<Step>& steps) {
    std::string out;
    for (const Step& s : steps)
        out += (out.empty() ? "" : "; ") + to_text(s);
    return out;
}

// The steps as to_text wrote them.
std::vector<Step> parse_steps(const std::string& text) {
    std::vector<Step> steps;
    std::stringstream all(text);
    std::string item;
    while (std::getline(all, item, ';')) {
        std::stringstream in(item);
        std::string kind, pc, other;
        std::uint32_t n = 0;
        if (item.find_first_not_of(" \t\n") == std::string::npos) continue;
        const bool read = static_cast<bool>(in >> kind >> pc >> other >> n);
        const auto* found = std::find(std::begin(KIND_NAMES), std::end(KIND_NAMES), kind);
        if (!read || found == std::end(KIND_NAMES) || pc.size() != 1 || other.size() != 1) {
            throw std::invalid_argument("not a step: " + item);
        }
        steps.push_back({static_cast<Kind>(found - std::begin(KIND_NAMES)), pc[0] - 'A',
                         other[0] == '-' ? 0 : other[0] - 'A', n});
    }
    return steps;
}

struct RoundConfig {
    std::uint64_t seed = 0;
    Style style = Style::copy;
    int pcs = 2;
    bool shared_backups = false;
};

RoundConfig config_of(std::uint64_t seed) {
    RoundConfig c;
    c.seed = seed;
    c.style = STYLES[seed % STYLE_COUNT];
    std::mt19937_64 rng(seed * 0x9e3779b97f4a7c15ULL + 1);
    c.pcs = 2 + static_cast<int>(rng() % 2);
    c.shared_backups =
        c.style == Style::shared_backups || (c.style == Style::everything && rng() % 2);
    return c;
}

bool makes_conflict_copies(Style style) {
    return style == Style::renamed_copy || style == Style::copy_beside ||
           style == Style::shared_backups || style == Style::everything;
}

using Weights = std::vector<std::pair<Kind, unsigned>>;

Weights pc_acts(Style style) {
    // Key derivations are slow: new master passwords and recovery codes are rare.
    Weights w{{Kind::add_entry, 20},     {Kind::edit_password, 12},  {Kind::edit_note, 8},
              {Kind::delete_entry, 10},  {Kind::add_category, 3},    {Kind::rename_category, 3},
              {Kind::change_master, 1},  {Kind::enable_recovery, 1}, {Kind::disable_recovery, 1},
              {Kind::restore_backup, 3}, {Kind::take_in_file, 22},   {Kind::save_again, 4}};
    if (makes_conflict_copies(style)) w.push_back({Kind::take_in_copies, 12});
    return w;
}

Weights sync_acts(Style style) {
    Weights w{{Kind::copy_over, 10}};
    const auto with = [&](std::initializer_list<std::pair<Kind, unsigned>> more) {
        w.insert(w.end(), more.begin(), more.end());
    };
    const bool all = style == Style::everything;
    if (all || style == Style::renamed_copy || style == Style::shared_backups)
        with({{Kind::rename_aside, 8}});
    if (all || style == Style::copy_beside || style == Style::shared_backups)
        with({{Kind::leave_beside, 8}});
    if (all || style == Style::older_copy) with({{Kind::older_copy, 8}});
    if (all || style == Style::late_and_twice)
        with({{Kind::send_late, 5}, {Kind::deliver_late, 5}, {Kind::deliver_twice, 4}});
    if (all || style == Style::slow_write)
        with({{Kind::start_slow_write, 5}, {Kind::finish_slow_write, 5}});
    if (all || style == Style::swap_at_rename) {
        with(
            {{Kind::swap_at_rename, 8}, {Kind::vanish_at_rename, 4}, {Kind::finish_slow_write, 4}});
    }
    return w;
}

Kind pick(const Weights& w, std::mt19937_64& rng) {
    unsigned total = 0;
    for (const auto& [kind, weight] : w)
        total += weight;
    unsigned at = static_cast<unsigned>(rng() % total);
    for (const auto& [kind, weight] : w) {
        if (at < weight) return kind;
        at -= weight;
    }
    return w.back().first;
}

std::vector<Step> steps_of(const RoundConfig& c) {
    std::mt19937_64 rng(c.seed * 0xd1b54a32d192ed03ULL + 7);
    const Weights mine = pc_acts(c.style);
    const Weights client = sync_acts(c.style);
    const std::size_t count = 32 + rng() % 17;
    std::vector<Step> steps;
    for (std::size_t i = 0; i < count; ++i) {
        const bool sync = rng() % 100 < 40;
        Step s{pick(sync ? client : mine, rng), static_cast<int>(rng() % c.pcs), 0,
               static_cast<std::uint32_t>(rng() % 1000)};
        s.other = (s.pc + 1 + static_cast<int>(rng() % (c.pcs - 1))) % c.pcs;
        steps.push_back(s);
    }
    return steps;
}

// What a round found wrong: `kind` names the check (a shrunk list must fail the same one).
struct Failure {
    std::string kind;
    std::string what;
};

struct ModelFailure : std::runtime_error {
    ModelFailure(std::string k, const std::string& what) : std::runtime_error(what), kind(k) {}
    std::string kind;
};

[[noreturn]] void fail(const std::string& kind, const std::string& what) {
    throw ModelFailure(kind, kind + ": " + what);
}

bool is_whole_vault(const std::string& bytes) {
    try {
        return vault::is_structurally_complete(vault::parse_vault_bytes(bytes));
    } catch (...) {
        return false;
    }
}

// The entries and categories a vault file holds (under the one data key every round uses).
struct Contents {
    Json entries = Json::array();
    Json categories = Json::array();
    bool operator==(const Contents&) const = default;
};

Contents contents_of_file(const std::string& bytes) {
    const Json payload = test::decrypt_payload(vault::parse_vault_bytes(bytes));
    Contents c;
    if (payload.contains("entries")) c.entries = payload["entries"];
    if (payload.contains("categories")) c.categories = payload["categories"];
    // No categories (the first vault's) read as the default ones.
    if (c.categories.empty()) c.categories = vault::default_categories_copy();
    return c;
}

Contents contents_of(const PasswordStore& store) {
    Contents c;
    for (const Entry& e : store.entries())
        c.entries.push_back(e.to_json());
    c.categories = store.categories();
    return c;
}

bool is_token(const Json& value) {
    return value.is_string() && value.get_ref<const std::string&>().starts_with("tok-");
}

std::set<std::string> tokens_of(const Json& entries) {
    std::set<std::string> out;
    for (const Json& e : entries) {
        for (const char* field : {"password", "note"}) {
            if (e.contains(field) && is_token(e[field])) out.insert(e[field].get<std::string>());
        }
    }
    return out;
}

std::set<std::string> category_keys_of(const Json& categories) {
    std::set<std::string> out;
    for (const Json& c : categories) {
        if (c.contains("key") && c["key"].is_string()) out.insert(c["key"].get<std::string>());
    }
    return out;
}

std::string member_text(const std::string& vault_bytes, const char* key) {
    const Json raw = vault::parse_vault_bytes(vault_bytes);
    const auto it = raw.find(key);
    return it != raw.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A key set by some step: the salt member as the file holds it, and the secret that opens it
// ("" for a recovery code taken away).
struct KeyEvent {
    std::string salt;
    std::string secret;
    bool operator==(const KeyEvent&) const = default;
};

class Round {
public:
    Round(const RoundConfig& config, std::vector<Step> steps)
        : config_(config), steps_(std::move(steps)) {}
    ~Round() {
        files::set_write_fault_injector({});
        app::DATA_FILE = previous_data_file_;
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;

    std::optional<Failure> run() {
        try {
            set_up();
            for (at_ = 0; at_ < steps_.size(); ++at_) {
                clock_.advance(std::chrono::seconds(1));
                act(steps_[at_]);
                note_file_changes(&steps_[at_]);
                if (std::getenv("KIV_SYNC_MODEL_TRACE") != nullptr) trace(to_text(steps_[at_]));
            }
            at_ = steps_.size();
            quiesce();
            check_end();
            return std::nullopt;
        } catch (const ModelFailure& e) {
            return Failure{e.kind, e.what()};
        } catch (const std::exception& e) {
            return Failure{"exception", std::string("exception: ") + e.what()};
        }
    }

private:
    struct Pc {
        std::string name;
        fs::path file;
        std::unique_ptr<PasswordStore> store;
        // The versions this PC's store wrote, oldest first.
        std::vector<std::string> saved;
        // The whole bytes of a file the sync client is still writing (or replacing), and what
        // stands in its place meanwhile (nothing: no file).
        std::optional<std::string> slow;
        std::optional<std::string> left;
        std::string last_bytes;
        long long changed_at = 0;  // the model's count of file changes when it last changed
        int copies_named = 0;
    };
    struct Delivery {
        int to;
        std::string bytes;
    };

    std::string where() const {
        return at_ < steps_.size()
                   ? "step " + std::to_string(at_ + 1) + " (" + to_text(steps_[at_]) + ")"
                   : std::string("the end");
    }

    void set_up() {
        files::set_write_fault_injector(
            [this](files::WriteStep step, const fs::path& path) { return on_write(step, path); });
        Json entries = Json::array();
        for (int i = 0; i < 4; ++i) {
            const std::string pw = new_token("the first vault"),
                              note = new_token("the first vault");
            entries.push_back(Json{{"category", "web"},
                                   {"site", "s" + std::to_string(next_site_++)},
                                   {"user", "u"},
                                   {"password", pw},
                                   {"note", note},
                                   {"updated", "2026-12-01 10:00"}});
        }
        first_ = json_text::dump_compact(
            test::format2_vault(Json{{"entries", entries}, {"categories", Json::array()}}));
        const std::string& first = first_;
        master_ = {member_text(first, "salt"), test::VaultKeys::get().master};
        recovery_ = {member_text(first, "recovery_salt"), test::VaultKeys::get().code};
        master_salts_.insert(master_.salt);
        recovery_salts_.insert(recovery_.salt);

        std::optional<fs::path> shared;
        if (config_.shared_backups) {
            shared = dir_.path() / "shared backups";
            fs::create_directories(*shared);
        }
        for (int i = 0; i < config_.pcs; ++i) {
            Pc pc;
            pc.name = std::string("PC-") + pc_letter(i);
            const fs::path folder = dir_.path() / pc.name;
            fs::create_directories(folder);
            pc.file = folder / "kiv_passwords.dat";
            if (shared) {
                std::error_code ec;
                fs::create_directory_symlink(*shared, folder / ".kiv_backup", ec);
                if (ec) config_.shared_backups = false;  // a system without symbolic links
            }
            put(pc.file, first);
            pc.last_bytes = first;
            pc.store = std::make_unique<PasswordStore>();
            pc.store->set_computer_name(pc.name);
            pc.store->set_settle_time(std::chrono::milliseconds(0), 3);
            app::DATA_FILE = pc.file;
            if (!pc.store->login(master_.secret)) fail("set-up", "login to the first vault");
            pcs_.push_back(std::move(pc));
        }
    }

    std::string new_token(const std::string& by) {
        std::string token = "tok-" + std::to_string(next_token_++);
        live_.insert(token);
        made_by_[token] = by;
        return token;
    }
    // True when the token was live.
    bool kill(const std::string& token) { return live_.erase(token) > 0; }
    // A change that was not saved took nothing away: the tokens it was to remove that were live
    // are live again, and those it was to bring never existed.
    void undo(const std::set<std::string>& removed, const std::set<std::string>& brought) {
        live_.insert(removed.begin(), removed.end());
        for (const std::string& t : brought)
            live_.erase(t);
    }

    // KIV_SYNC_MODEL_TRACE: what each PC holds after each step, to read a replayed round.
    void trace(const std::string& what) const {
        std::cerr << what << "\n";
        for (const Pc& pc : pcs_) {
            std::cerr << "  " << pc.name << ":";
            for (const Entry& e : pc.store->entries())
                std::cerr << " " << e.text("site") << ":" << e.text("password") << "/"
                          << e.text("note");
            const std::string file = read(pc.file);
            if (is_whole_vault(file)) {
                const Json v = test::decrypt_payload_with_version(vault::parse_vault_bytes(file))
                                   .value("version", Json::object());
                std::cerr << "   {file " << v.value("id", std::string("-")).substr(0, 6) << "}";
            }
            if (is_whole_vault(file) && tokens_of(contents_of_file(file).entries) !=
                                            tokens_of(contents_of(*pc.store).entries)) {
                std::cerr << "   [file differs:";
                for (const std::string& t : tokens_of(contents_of_file(file).entries))
                    std::cerr << " " << t;
                std::cerr << "]";
            }
            std::cerr << "\n";
        }
    }

    // The sync client's replace: the whole file written beside, then renamed over the other in
    // one step (not through the store's write path, whose temporary file may be in use).
    static void put(const fs::path& path, const std::string& bytes) {
        const fs::path incoming = path.parent_path() / ".sync incoming";
        files::write_in_place(incoming, bytes, true);
        if (const int err = files::rename_replacing(incoming, path))
            throw std::system_error(err, std::generic_category(), "sync client's rename");
    }

    int on_write(files::WriteStep step, const fs::path& path) {
        if (step != files::WriteStep::rename) return 0;
        const auto it = swaps_.find(path);
        if (it == swaps_.end()) return 0;
        const Swap swap = std::move(it->second);
        swaps_.erase(it);
        if (swap.how == Swap::replace) {
            put(path, swap.bytes);
            return 0;
        }
        // The sync client has begun to replace the file: until it finishes, the file is gone,
        // empty or its first half.
        Pc& pc =
            *std::find_if(pcs_.begin(), pcs_.end(), [&](const Pc& p) { return p.file == path; });
        pc.slow = swap.bytes;
        if (swap.how == Swap::remove) {
            fs::remove(path);
            pc.left.reset();
        } else {
            pc.left = swap.how == Swap::empty ? std::string()
                                              : swap.bytes.substr(0, swap.bytes.size() / 2);
            files::write_in_place(path, *pc.left, true);
        }
        return 0;
    }

    bool vanish_armed(const Pc& pc) const {
        const auto it = swaps_.find(pc.file);
        return it != swaps_.end() && it->second.how != Swap::replace;
    }

    std::string read(const fs::path& path) const { return files::read_all(path); }
    std::optional<std::string> read_if_there(const fs::path& path) const {
        std::error_code ec;
        if (!fs::exists(path, ec)) return std::nullopt;
        return read(path);
    }

    // Notes which files changed since the last look; a file a PC's own act changed is one of its
    // versions (and must not be a half-written file it was not to write over).
    void note_file_changes(const Step* step) {
        for (std::size_t i = 0; i < pcs_.size(); ++i) {
            Pc& pc = pcs_[i];
            const bool own = step && !is_sync_act(step->kind) && step->pc == static_cast<int>(i);
            if (pc.slow) {
                // A file the sync client is still writing is nobody's version.
                const std::optional<std::string> now = read_if_there(pc.file);
                if (now == pc.left) continue;
                if (!own || pc.left) {
                    fail("written over", pc.name +
                                             " wrote over a file the sync client was still "
                                             "writing, at " +
                                             where());
                }
                // Where there was no file, nothing was written over: the PC's vault takes the
                // empty place, and the sync client's file arrives over it when it is done.
                late_.push_back({static_cast<int>(i), *pc.slow});
                pc.slow.reset();
                pc.left.reset();
            }
            std::string bytes = read(pc.file);
            if (bytes == pc.last_bytes) continue;
            pc.changed_at = ++changes_;
            if (own && is_whole_vault(bytes)) pc.saved.push_back(bytes);
            pc.last_bytes = std::move(bytes);
        }
    }

    // Runs a store call of `pc`; false when it met a half-written file. A save that meets one
    // throws VaultFileBusy and the store takes the change back; any other exception is a
    // failure.
    template <class F>
    bool store_call(Pc& pc, F&& f) {
        app::DATA_FILE = pc.file;
        try {
            f();
            return true;
        } catch (const merge::VaultFileBusy& e) {
            if (!pc.slow) {
                fail("busy",
                     pc.name + " found its whole file busy at " + where() + ": " + e.what());
            }
            return false;
        } catch (const ModelFailure&) {
            throw;
        } catch (const std::exception& e) {
            fail("exception", pc.name + " at " + where() + ": " + e.what());
        }
    }

    std::vector<std::string> category_keys(const PasswordStore& store) const {
        std::vector<std::string> keys;
        for (const Json& c : store.categories())
            keys.push_back(c["key"].get<std::string>());
        return keys;
    }

    void act(const Step& s) {
        Pc& pc = pcs_[static_cast<std::size_t>(s.pc)];
        PasswordStore& store = *pc.store;
        const std::string by = pc.name + " at step " + std::to_string(at_ + 1);
        const std::size_t count = store.entries().size();
        switch (s.kind) {
            case Kind::add_entry: {
                const std::vector<std::string> keys = category_keys(store);
                const Json record{{"category", keys[s.n % keys.size()]},
                                  {"site", "s" + std::to_string(next_site_++)},
                                  {"user", "u"},
                                  {"password", new_token(by)},
                                  {"note", new_token(by)}};
                if (!store_call(pc, [&] { store.upsert_entry(std::nullopt, record); }))
                    undo({}, tokens_of(Json::array({record})));
                return;
            }
            case Kind::edit_password:
            case Kind::edit_note: {
                if (count == 0) return;
                const std::size_t i = s.n % count;
                const char* field = s.kind == Kind::edit_password ? "password" : "note";
                Json record = store.entries()[i].to_json();
                std::set<std::string> removed;
                if (record.contains(field) && is_token(record[field]) &&
                    kill(record[field].get<std::string>())) {
                    removed.insert(record[field].get<std::string>());
                }
                record[field] = new_token(by);
                if (!store_call(pc, [&] { store.upsert_entry(i, record); }))
                    undo(removed, {record[field].get<std::string>()});
                return;
            }
            case Kind::delete_entry: {
                if (count == 0) return;
                const std::size_t i = s.n % count;
                std::set<std::string> removed;
                for (const std::string& t :
                     tokens_of(Json::array({store.entries()[i].to_json()}))) {
                    if (kill(t)) removed.insert(t);
                }
                if (!store_call(pc, [&] { store.delete_entry(i); })) undo(removed, {});
                return;
            }
            case Kind::add_category: {
                const std::string label = "cat-" + std::to_string(next_label_++);
                store_call(pc, [&] {
                    if (!store.add_category(label)) fail("category", "adding " + label);
                });
                // Found by its label: the save may have taken in other PCs' categories too.
                for (const Json& c : store.categories()) {
                    if (c["label"] == label) live_categories_[c["key"].get<std::string>()] = by;
                }
                return;
            }
            case Kind::rename_category: {
                const std::vector<std::string> keys = category_keys(store);
                const std::string label = "cat-" + std::to_string(next_label_++);
                store_call(pc, [&] { store.rename_category(keys[s.n % keys.size()], label); });
                return;
            }
            case Kind::change_master: {
                // A key change is made on a whole file only: whether a change that could not be
                // saved stays is the store's own business.
                if (pc.slow || vanish_armed(pc)) return;
                const std::string password = "master " + std::to_string(next_label_++);
                std::optional<Secret> code;
                if (!store_call(pc, [&] { code = store.set_new_master_password(password); }))
                    return;
                const std::string bytes = read(pc.file);
                master_ = {member_text(bytes, "salt"), password};
                master_changed_ = true;
                if (!master_salts_.insert(master_.salt).second)
                    fail("keys", pc.name + "'s new master password was not written, " + where());
                if (code) note_recovery(pc, bytes, std::string(code->view()));
                return;
            }
            case Kind::enable_recovery: {
                if (pc.slow || vanish_armed(pc)) return;
                std::optional<Secret> code;
                if (!store_call(pc, [&] { code = store.enable_recovery(); })) return;
                note_recovery(pc, read(pc.file), std::string(code->view()));
                return;
            }
            case Kind::disable_recovery: {
                if (pc.slow || vanish_armed(pc) || !store.has_recovery_code()) return;
                if (!store_call(pc, [&] { store.disable_recovery(); })) return;
                recovery_ = {"", ""};
                recovery_changed_ = true;
                if (!member_text(read(pc.file), "recovery_salt").empty())
                    fail("keys", pc.name + "'s recovery code is still in its file, " + where());
                return;
            }
            case Kind::restore_backup:
                restore(pc, s.n);
                return;
            case Kind::take_in_file:
                store_call(pc, [&] { store.merge_file_changes(); });
                return;
            case Kind::take_in_copies:
                take_in_copies(pc);
                return;
            case Kind::save_again:
                // What the PC holds, written again (nothing of a failed change is left to write).
                store_call(pc, [&] { store.save(); });
                return;
            default:
                sync(s);
                return;
        }
    }

    void note_recovery(const Pc& pc, const std::string& bytes, std::string code) {
        recovery_ = {member_text(bytes, "recovery_salt"), std::move(code)};
        recovery_changed_ = true;
        if (recovery_.salt.empty() || !recovery_salts_.insert(recovery_.salt).second)
            fail("keys", pc.name + "'s new recovery code was not written, " + where());
    }

    void take_in_copies(Pc& pc) {
        for (const merge::ConflictCopy& copy : merge::find_conflict_copies(pc.file)) {
            const bool went_through =
                store_call(pc, [&] { pc.store->merge_conflict_copy(copy.path); });
            if (!went_through) return;
        }
    }

    // Puts back one of the backups under the keys set last (a backup under older keys would
    // set those again: the model leaves which keys win then to the key tests).
    void restore(Pc& pc, std::uint32_t n) {
        if (pc.slow || vanish_armed(pc)) return;
        // The restore takes in what the file holds first (a file swapped in at that write's
        // rename included): that is the PC's own to remove then. Taken in here, the model sees it.
        if (!store_call(pc, [&] { pc.store->merge_file_changes(); })) return;
        app::DATA_FILE = pc.file;
        if (std::getenv("KIV_SYNC_MODEL_TRACE") != nullptr) trace("restore: took in first");
        std::vector<fs::path> fitting;
        for (const auto& [label, path] : backups::list_backups()) {
            const std::string bytes = read(path);
            if (!is_whole_vault(bytes)) {
                fail("backup", "the backup " + test::u8text(path.filename()) +
                                   " is not a whole vault, at " + where());
            }
            if (member_text(bytes, "salt") == master_.salt &&
                member_text(bytes, "recovery_salt") == recovery_.salt) {
                fitting.push_back(path);
            }
        }
        if (fitting.empty()) return;
        const fs::path backup = fitting[n % fitting.size()];
        // What the PC holds, with what its file holds that it has not taken in yet.
        std::set<std::string> before = tokens_of(contents_of(*pc.store).entries);
        std::set<std::string> keys_before = category_keys_of(pc.store->categories());
        const std::string file = read(pc.file);
        if (is_whole_vault(file)) {
            const Contents pending = contents_of_file(file);
            before.merge(tokens_of(pending.entries));
            keys_before.merge(category_keys_of(pending.categories));
        }
        if (!store_call(pc, [&] { pc.store->restore_backup(backup); })) return;
        const std::set<std::string> after = tokens_of(contents_of(*pc.store).entries);
        for (const std::string& t : before) {
            if (!after.contains(t)) kill(t);
        }
        const std::set<std::string> keys_after = category_keys_of(pc.store->categories());
        for (const std::string& k : keys_before) {
            if (!keys_after.contains(k)) live_categories_.erase(k);
        }
    }

    // The sync client's acts, from `s.pc`'s folder to `s.other`'s.
    void sync(const Step& s) {
        Pc& to = pcs_[static_cast<std::size_t>(s.other)];
        if (s.kind == Kind::deliver_late) {
            deliver_first_late();
            return;
        }
        if (s.kind == Kind::finish_slow_write) {
            finish_slow_write(to);
            return;
        }
        const Pc& from = pcs_[static_cast<std::size_t>(s.pc)];
        // A file still being written is not sent on; nor is one written into a file that is.
        if (from.slow || to.slow) return;
        const std::string bytes = read(from.file);
        const fs::path folder = to.file.parent_path();
        switch (s.kind) {
            case Kind::copy_over:
                put(to.file, bytes);
                return;
            case Kind::rename_aside: {
                const fs::path aside =
                    folder / ("kiv_passwords (" + std::to_string(++to.copies_named) + ").dat");
                fs::rename(to.file, aside);
                put(to.file, bytes);
                return;
            }
            case Kind::leave_beside:
                put(folder / ("kiv_passwords (" + from.name + " " +
                              std::to_string(++to.copies_named) + ").dat"),
                    bytes);
                return;
            case Kind::older_copy: {
                if (from.saved.empty()) return;
                const std::size_t older = from.saved.size() > 1 ? from.saved.size() - 1 : 1;
                put(to.file, from.saved[s.n % older]);
                return;
            }
            case Kind::send_late:
                late_.push_back({s.other, bytes});
                return;
            case Kind::deliver_twice:
                put(to.file, bytes);
                late_.push_back({s.other, bytes});
                return;
            case Kind::start_slow_write: {
                // Cut before the closing brace: what is written is never a whole vault.
                const std::size_t brace = bytes.rfind('}');
                if (brace == std::string::npos || brace == 0) return;
                const std::size_t cut = 1 + s.n % brace;
                to.left = bytes.substr(0, cut);
                files::write_in_place(to.file, *to.left, true);
                to.slow = bytes;
                return;
            }
            case Kind::swap_at_rename:
                swaps_[to.file] = {Swap::replace, bytes};
                return;
            case Kind::vanish_at_rename:
                swaps_[to.file] = {static_cast<Swap::How>(1 + s.n % 3), bytes};
                return;
            default:
                return;
        }
    }

    void deliver_first_late() {
        for (auto it = late_.begin(); it != late_.end(); ++it) {
            Pc& to = pcs_[static_cast<std::size_t>(it->to)];
            if (to.slow) continue;
            put(to.file, it->bytes);
            late_.erase(it);
            return;
        }
    }

    void finish_slow_write(Pc& pc) {
        if (!pc.slow) return;
        files::write_in_place(pc.file, *pc.slow, true);
        pc.slow.reset();
        pc.left.reset();
    }

    bool take_in_everything(Pc& pc) {
        bool wrote = false;
        app::DATA_FILE = pc.file;
        for (const merge::ConflictCopy& copy : merge::find_conflict_copies(pc.file)) {
            store_call(pc,
                       [&] { wrote = pc.store->merge_conflict_copy(copy.path).written || wrote; });
        }
        store_call(pc, [&] { wrote = pc.store->merge_file_changes().written || wrote; });
        return wrote;
    }

    // Everything on its way arrives, every PC saves what waits and takes in what it finds, and
    // the sync client sends the file written last to the others, until nothing changes.
    void quiesce() {
        swaps_.clear();
        for (Pc& pc : pcs_)
            finish_slow_write(pc);
        while (!late_.empty())
            deliver_first_late();
        note_file_changes(nullptr);
        const int passes = 4 + 3 * config_.pcs;
        for (int pass = 0; pass < passes; ++pass) {
            clock_.advance(std::chrono::seconds(1));
            bool wrote = false;
            for (Pc& pc : pcs_)
                wrote = take_in_everything(pc) || wrote;
            note_file_changes(nullptr);
            if (std::getenv("KIV_SYNC_MODEL_TRACE") != nullptr) trace("quiesce: took in");
            const Pc* newest = &pcs_[0];
            for (const Pc& pc : pcs_) {
                if (pc.changed_at > newest->changed_at) newest = &pc;
            }
            const std::string bytes = newest->last_bytes;
            for (Pc& pc : pcs_) {
                if (&pc == newest || pc.last_bytes == bytes) continue;
                put(pc.file, bytes);
                note_file_changes(nullptr);
                app::DATA_FILE = pc.file;
                store_call(pc, [&] { wrote = pc.store->merge_file_changes().written || wrote; });
                note_file_changes(nullptr);
                if (std::getenv("KIV_SYNC_MODEL_TRACE") != nullptr)
                    trace("quiesce: " + pc.name + " took " + newest->name + "'s file");
            }
            bool same = true;
            for (const Pc& pc : pcs_) {
                same = same && pc.last_bytes == pcs_[0].last_bytes &&
                       merge::find_conflict_copies(pc.file).empty();
            }
            if (same && !wrote) return;
        }
        fail("convergence", "the PCs still wrote after " + std::to_string(passes) +
                                " passes of taking in each other's files");
    }

    std::string missing_text(const std::set<std::string>& held) const {
        std::string out;
        for (const std::string& t : live_) {
            if (!held.contains(t)) out += " " + t + " (made by " + made_by_.at(t) + ")";
        }
        return out;
    }

    void check_end() {
        const Contents first = contents_of(*pcs_[0].store);
        for (const Pc& pc : pcs_) {
            const Contents held = contents_of(*pc.store);
            if (!(held == first)) {
                fail("contents", pc.name + " holds " + held.entries.dump() + "\n" + pcs_[0].name +
                                     " holds " + first.entries.dump());
            }
            const Contents in_file = contents_of_file(pc.last_bytes);
            if (!(in_file == held)) {
                fail("contents", pc.name + "'s file does not hold what its store holds: " +
                                     in_file.entries.dump() + " " + in_file.categories.dump() +
                                     "\nagainst " + held.entries.dump() + " " +
                                     held.categories.dump());
            }
        }
        for (std::size_t i = 0; i < first.entries.size(); ++i) {
            for (std::size_t j = i + 1; j < first.entries.size(); ++j) {
                if (first.entries[i] == first.entries[j])
                    fail("duplicate", "twice: " + first.entries[i].dump());
            }
        }
        const std::string missing = missing_text(tokens_of(first.entries));
        if (!missing.empty())
            fail("lost", "missing:" + missing + "\nheld: " + first.entries.dump());
        const std::set<std::string> keys = category_keys_of(first.categories);
        for (const auto& [key, by] : live_categories_) {
            if (!keys.contains(key)) {
                fail("lost", "the category added by " + by +
                                 " is missing\nheld: " + first.categories.dump());
            }
        }

        // Taking in once more, the file or a conflict copy of the same version, writes nothing.
        for (Pc& pc : pcs_) {
            app::DATA_FILE = pc.file;
            const fs::path copy = pc.file.parent_path() / "kiv_passwords (again).dat";
            put(copy, pc.last_bytes);
            store_call(pc, [&] {
                if (pc.store->merge_file_changes().written ||
                    pc.store->merge_conflict_copy(copy).written)
                    fail("convergence", pc.name + " wrote again after converging");
            });
            note_file_changes(nullptr);
            if (pc.last_bytes != pcs_[0].last_bytes)
                fail("convergence", pc.name + "'s file changed after converging");
        }

        check_keys();
        check_a_later_change_spreads();
    }

    void check_keys() {
        const std::string& bytes = pcs_[0].last_bytes;
        if (member_text(bytes, "salt") != master_.salt)
            fail("keys", "the file is not under the master password set last");
        if (member_text(bytes, "recovery_salt") != recovery_.salt)
            fail("keys", "the file does not hold the recovery code set last");
        // Keys no step changed are the first vault's, member for member (the file's salt being
        // the last one set, no password set before opens it).
        const auto unchanged = [&](std::initializer_list<const char*> members) {
            for (const char* m : members) {
                if (member_text(bytes, m) != member_text(first_, m))
                    fail("keys", std::string("the member ") + m + " changed, set by no step");
            }
        };
        app::DATA_FILE = pcs_[0].file;
        if (master_changed_) {
            PasswordStore fresh;
            if (!fresh.login(master_.secret))
                fail("keys", "the master password set last does not open the vault");
            if (!(contents_of(fresh) == contents_of(*pcs_[0].store)))
                fail("keys", "a login finds other contents than the stores hold");
        } else {
            unchanged({"salt", "master_hash", "wrapped_dek_master"});
        }
        if (!recovery_changed_) {
            unchanged({"recovery_salt", "recovery_hash", "wrapped_dek_recovery"});
        } else if (!recovery_.secret.empty()) {
            PasswordStore fresh;
            if (!fresh.unlock_with_recovery_code(recovery_.secret))
                fail("keys", "the recovery code set last does not open the vault");
        }
    }

    // After converging, an ordinary change on one PC reaches the others as it is (the file grew
    // from their version: nothing to merge, nothing to write), a deletion included.
    void check_a_later_change_spreads() {
        Pc& first = pcs_[0];
        app::DATA_FILE = first.file;
        if (first.store->entries().size() < 2) return;
        store_call(first, [&] { first.store->delete_entry(0); });
        Json edited = first.store->entries()[0].to_json();
        edited["note"] = "tok-after";
        store_call(first, [&] { first.store->upsert_entry(0, edited); });
        const std::string bytes = read(first.file);
        const Contents expected = contents_of(*first.store);
        for (std::size_t i = 1; i < pcs_.size(); ++i) {
            Pc& pc = pcs_[i];
            put(pc.file, bytes);
            app::DATA_FILE = pc.file;
            store_call(pc, [&] {
                if (pc.store->merge_file_changes().written)
                    fail("spread", pc.name + " wrote when taking in a file grown from its own");
            });
            const Contents held = contents_of(*pc.store);
            if (!(held == expected)) fail("spread", pc.name + " holds " + held.entries.dump());
        }
    }

    RoundConfig config_;
    std::vector<Step> steps_;
    std::size_t at_ = 0;
    fs::path previous_data_file_ = app::DATA_FILE;
    test::FakeClock clock_{2027, 1, 2, 10, 0, 0};
    test::TempDir dir_;
    std::vector<Pc> pcs_;
    std::string first_;  // the vault file every PC starts with
    std::deque<Delivery> late_;
    // What the sync client does to a PC's file right before that PC's next rename over it.
    struct Swap {
        enum How { replace, remove, empty, half } how;
        std::string bytes;  // the file it puts there (at once, or when it finishes)
    };
    std::map<fs::path, Swap> swaps_;
    long long changes_ = 0;

    int next_token_ = 0;
    int next_site_ = 0;
    int next_label_ = 0;
    std::set<std::string> live_;
    std::map<std::string, std::string> made_by_;
    std::map<std::string, std::string> live_categories_;  // key -> who added it
    KeyEvent master_;
    KeyEvent recovery_;
    std::set<std::string> master_salts_;
    std::set<std::string> recovery_salts_;
    bool master_changed_ = false;
    bool recovery_changed_ = false;
};

std::optional<Failure> run_round(const RoundConfig& config, const std::vector<Step>& steps) {
    Round round(config, steps);
    return round.run();
}

// Takes steps out while the round still fails the same check (delta debugging), for a bounded
// time; answers the shortest list found and its failure.
std::pair<std::vector<Step>, Failure> shrink(const RoundConfig& config, std::vector<Step> steps,
                                             Failure failure) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const auto still_fails = [&](const std::vector<Step>& candidate) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::optional<Failure> f = run_round(config, candidate);
        if (!f || f->kind != failure.kind) return false;
        failure = std::move(*f);
        return true;
    };
    std::size_t parts = 2;
    while (steps.size() > 1 && std::chrono::steady_clock::now() < deadline) {
        const std::size_t chunk = (steps.size() + parts - 1) / parts;
        bool removed = false;
        for (std::size_t start = 0; start < steps.size(); start += chunk) {
            std::vector<Step> candidate(steps.begin(), steps.begin() + start);
            candidate.insert(candidate.end(), steps.begin() + std::min(steps.size(), start + chunk),
                             steps.end());
            if (still_fails(candidate)) {
                steps = std::move(candidate);
                parts = std::max<std::size_t>(parts - 1, 2);
                removed = true;
                break;
            }
        }
        if (!removed) {
            if (parts >= steps.size()) break;
            parts = std::min(steps.size(), parts * 2);
        }
    }
    return {steps, failure};
}

std::string describe(const RoundConfig& c) {
    return "seed " + std::to_string(c.seed) + " (style " + style_name(c.style) + ", " +
           std::to_string(c.pcs) + " PCs" + (c.shared_backups ? ", one backup folder" : "") + ")";
}

void report(const RoundConfig& config, const std::vector<Step>& steps, const Failure& failure) {
    auto [shrunk, shrunk_failure] = shrink(config, steps, failure);
    std::string list;
    for (std::size_t i = 0; i < shrunk.size(); ++i)
        list += "  " + std::to_string(i + 1) + ". " + to_text(shrunk[i]) + "\n";
    ADD_FAILURE() << describe(config) << " failed after " << steps.size() << " steps:\n"
                  << failure.what << "\n\nShrunk to " << shrunk.size() << " steps:\n"
                  << list << shrunk_failure.what
                  << "\n\nReplay: KIV_SYNC_MODEL_SEED=" << config.seed << " KIV_SYNC_MODEL_STEPS='"
                  << to_text(shrunk) << "'";
}

std::optional<std::uint64_t> env_number(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::stoull(text);
}

class StoreSyncModel : public ::testing::TestWithParam<Style> {};

TEST_P(StoreSyncModel, EveryPcEndsWithEveryChangeNoneRemovedUnseen) {
    const Style style = GetParam();
    const std::uint64_t style_index = static_cast<std::uint64_t>(
        std::find(std::begin(STYLES), std::end(STYLES), style) - std::begin(STYLES));
    if (const std::optional<std::uint64_t> seed = env_number("KIV_SYNC_MODEL_SEED")) {
        if (*seed % STYLE_COUNT != style_index) GTEST_SKIP() << "another style's seed";
        const RoundConfig config = config_of(*seed);
        const char* given = std::getenv("KIV_SYNC_MODEL_STEPS");
        const std::vector<Step> steps = given && *given ? parse_steps(given) : steps_of(config);
        if (const std::optional<Failure> f = run_round(config, steps)) {
            if (given && *given) {
                ADD_FAILURE() << describe(config) << ":\n"
                              << f->what << "\nsteps: " << to_text(steps);
            } else {
                report(config, steps, *f);
            }
        }
        return;
    }
    const std::uint64_t rounds = env_number("KIV_SYNC_MODEL_ROUNDS").value_or(DEFAULT_ROUNDS);
    const std::uint64_t first = env_number("KIV_SYNC_MODEL_FIRST_ROUND").value_or(0);
    const std::optional<std::uint64_t> seconds = env_number("KIV_SYNC_MODEL_SECONDS");
    const bool keep_going = env_number("KIV_SYNC_MODEL_KEEP_GOING").value_or(0) != 0;
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t done = 0;
    for (std::uint64_t r = first; r < first + rounds; ++r) {
        if (seconds && std::chrono::steady_clock::now() - start > std::chrono::seconds(*seconds))
            break;
        const RoundConfig config = config_of(r * STYLE_COUNT + style_index);
        const std::vector<Step> steps = steps_of(config);
        if (const std::optional<Failure> f = run_round(config, steps)) {
            if (!keep_going) {
                std::cout << "[ model    ] " << done << " rounds of style " << style_name(style)
                          << " clean before seed " << config.seed << "\n";
                report(config, steps, *f);
                return;
            }
            ADD_FAILURE() << describe(config) << ": " << f->what.substr(0, 400);
            continue;
        }
        ++done;
    }
    RecordProperty("rounds", std::to_string(done));
    std::cout << "[ model    ] " << done << " rounds of style " << style_name(style) << " clean\n";
}

INSTANTIATE_TEST_SUITE_P(Styles, StoreSyncModel, ::testing::ValuesIn(STYLES),
                         [](const ::testing::TestParamInfo<Style>& info) {
                             return std::string(style_name(info.param));
                         });

}  // namespace
}  // namespace kiv::sync_model
