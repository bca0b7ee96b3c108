/*
 * Delivers committed row changes to joined realtime channels on a worker thread of the hub.
 * Writers call publish, which appends a batch to a mutex-guarded deque and wakes run; run merges
 * every queued batch into one and hands it to deliver outside the lock. deliver snapshots the
 * channel map, closes channels whose token has expired, parses each change once, matches channel
 * bindings, runs each distinct read-rule check once inside a single database access, then sends
 * postgres_changes frames. Channels are held as shared pointers to const, so join and reauthorize
 * replace them whole while a delivery keeps reading the older copy, and close_channel compares
 * pointers so it never removes a newer entry.
 */
#include "realtime/change_hub.hpp"

#include "realtime/phoenix_message.hpp"

#include <chrono>
#include <tuple>

namespace domivel::dataservice::realtime {
namespace {

using json = nlohmann::json;

// Used both by close_expired and by deliver when a channel's expiry time has been reached.
constexpr std::string_view expired_message = "Token has expired";

std::int64_t system_unix_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Compact output; invalid UTF-8 in a row is replaced rather than thrown on, so one bad value
// cannot abort a delivery.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// Type names as PostgreSQL's catalogue spells them, which the client converts by.
std::string_view realtime_type_name(schema::ColumnType type) {
    // ColumnType::other and anything unlisted fall through to "text".
    switch (type) {
        case schema::ColumnType::text: return "text";
        case schema::ColumnType::uuid: return "uuid";
        case schema::ColumnType::numeric: return "numeric";
        case schema::ColumnType::integer: return "int8";
        case schema::ColumnType::boolean: return "bool";
        case schema::ColumnType::date: return "date";
        case schema::ColumnType::timestamptz: return "timestamptz";
        case schema::ColumnType::jsonb: return "jsonb";
        case schema::ColumnType::other: break;
    }
    return "text";
}

// Unknown journal types give nullopt, and deliver drops such changes.
std::optional<ChangeKind> kind_of(std::string_view type) {
    if (type == "INSERT") return ChangeKind::insert;
    if (type == "UPDATE") return ChangeKind::update;
    if (type == "DELETE") return ChangeKind::remove;
    return std::nullopt;
}

// Example: "realtime:orders" gives "orders"; a topic without the prefix comes back unchanged.
std::string subtopic(std::string_view topic) {
    constexpr std::string_view prefix = "realtime:";
    if (topic.substr(0, prefix.size()) == prefix) topic.remove_prefix(prefix.size());
    return std::string(topic);
}

// One change, parsed once for every channel.
struct ParsedChange {
    // Points into the batch owned by deliver, so a ParsedChange is valid only during that call.
    const Change* change = nullptr;
    ChangeKind kind = ChangeKind::insert;
    json record;
    json old_record;
    // Deletes have no new row, so filters and visibility checks work on the old one.
    const json& row() const { return kind == ChangeKind::remove ? old_record : record; }
};

// A channel that wants a change, subject to the read rule.
struct Candidate {
    std::size_t change;
    const Channel* channel;
    json ids;
    // Index into the checks vector for the row the filter saw: the new row, or the old row for
    // deletes.
    std::size_t row_check;
    std::optional<std::size_t> old_row_check;  // updates: may the old row be shown whole?
};

struct VisibilityCheck {
    std::size_t change;
    const Caller* caller;
    bool old_row;
    // Written only inside the database callback; stays false if the check never ran.
    bool admitted = false;
};

}  // namespace

std::string system_error_frame(const json& join_ref, std::string_view topic, std::string_view message) {
    return phoenix_frame(join_ref, nullptr, topic, "system",
                         json{{"extension", "system"},
                              {"status", "error"},
                              {"message", message},
                              {"channel", subtopic(topic)}});
}

std::string close_frame(const json& join_ref, std::string_view topic) {
    return phoenix_frame_raw(join_ref, nullptr, topic, "phx_close", "{}");
}

// Tables absent from the catalogue get no shape, so deliver later skips their changes.
ChangeHub::ChangeHub(const schema::Catalogue& catalogue, const rest::AccessRules& rules,
                     std::span<const std::string> tables, DatabaseAccess database, Clock clock)
    : catalogue_(catalogue),
      database_(std::move(database)),
      clock_(clock ? std::move(clock) : Clock(system_unix_seconds)),
      visibility_(catalogue, rules) {
    for (const auto& name : tables) {
        const schema::Table* table = catalogue.table(name);
        if (!table) continue;
        json columns = json::array();
        for (const auto& column : table->columns) {
            columns.push_back({{"name", column.name}, {"type", realtime_type_name(column.type)}});
        }
        shapes_.emplace(name, TableShape{dump(columns), table->primary_key});
    }
    // Started only after shapes_ is filled; run reads shapes_ without a lock, which holds because
    // nothing changes it afterwards.
    worker_ = std::thread([this] { run(); });
}

ChangeHub::~ChangeHub() { stop(); }

// stopping_ and the cleared queue are set under the lock, so a publish racing with stop returns
// early and run returns on its next wake; a second call finds the thread no longer joinable.
void ChangeHub::stop() {
    {
        std::lock_guard lock(queue_mutex_);
        stopping_ = true;
        queue_.clear();
    }
    queue_ready_.notify_all();
    // Joined outside the lock, since run must reacquire queue_mutex_ to see stopping_.
    if (worker_.joinable()) worker_.join();
}

void ChangeHub::join(Channel channel) {
    // The key is built before the move, which would otherwise empty channel.topic.
    ChannelKey key{channel.connection, channel.topic};
    auto shared = std::make_shared<const Channel>(std::move(channel));
    std::lock_guard lock(channels_mutex_);
    // A re-join with the same connection and topic replaces the earlier channel.
    channels_[std::move(key)] = std::move(shared);
    // Mirrored in an atomic so has_channels can answer without taking channels_mutex_.
    channel_count_ = channels_.size();
}

bool ChangeHub::joined(std::uint64_t connection, std::string_view topic) const {
    std::lock_guard lock(channels_mutex_);
    return channels_.count(ChannelKey{connection, std::string(topic)}) > 0;
}

void ChangeHub::leave(std::uint64_t connection, std::string_view topic) {
    std::lock_guard lock(channels_mutex_);
    channels_.erase(ChannelKey{connection, std::string(topic)});
    channel_count_ = channels_.size();
}

void ChangeHub::leave_all(std::uint64_t connection) {
    std::lock_guard lock(channels_mutex_);
    std::erase_if(channels_, [&](const auto& entry) { return entry.first.first == connection; });
    channel_count_ = channels_.size();
}

bool ChangeHub::reauthorize(std::uint64_t connection, std::string_view topic, const Caller& caller,
                            std::optional<std::int64_t> expires_at) {
    std::lock_guard lock(channels_mutex_);
    const auto found = channels_.find(ChannelKey{connection, std::string(topic)});
    if (found == channels_.end()) return false;
    // A copy instead of an in-place edit: a delivery may still hold the old pointer and read its
    // caller.
    auto renewed = std::make_shared<Channel>(*found->second);
    renewed->caller = caller;
    renewed->expires_at = expires_at;
    found->second = std::move(renewed);
    return true;
}

// Collected under the lock but closed after releasing it, because close_channel takes
// channels_mutex_ itself; a channel with expires_at 1000 closes once the clock reads 1000.
void ChangeHub::close_expired(std::uint64_t connection) {
    const auto now = clock_();
    std::vector<std::shared_ptr<const Channel>> expired;
    {
        std::lock_guard lock(channels_mutex_);
        for (const auto& [key, channel] : channels_) {
            if (key.first == connection && channel->expires_at && now >= *channel->expires_at) {
                expired.push_back(channel);
            }
        }
    }
    for (const auto& channel : expired) close_channel(channel, expired_message);
}

void ChangeHub::close_channel(const std::shared_ptr<const Channel>& channel, std::string_view message) {
    {
        std::lock_guard lock(channels_mutex_);
        const auto found = channels_.find(ChannelKey{channel->connection, channel->topic});
        // Re-joined or re-authorised meanwhile: that newer state stands.
        if (found == channels_.end() || found->second != channel) return;
        channels_.erase(found);
        channel_count_ = channels_.size();
    }
    // With the peer already gone the channel is still removed, only no frames are sent.
    if (auto peer = channel->peer.lock()) {
        peer->send_text(system_error_frame(channel->join_ref, channel->topic, message));
        peer->send_text(close_frame(channel->join_ref, channel->topic));
    }
}

std::vector<std::shared_ptr<const Channel>> ChangeHub::snapshot() const {
    std::lock_guard lock(channels_mutex_);
    std::vector<std::shared_ptr<const Channel>> out;
    out.reserve(channels_.size());
    for (const auto& [key, channel] : channels_) out.push_back(channel);
    return out;
}

void ChangeHub::publish(std::vector<Change> changes) {
    if (changes.empty()) return;
    {
        std::lock_guard lock(queue_mutex_);
        // After stop, published changes are discarded.
        if (stopping_) return;
        queue_.push_back(std::move(changes));
    }
    queue_ready_.notify_one();
}

void ChangeHub::run() {
    std::unique_lock lock(queue_mutex_);
    while (true) {
        // The predicate guards against spurious wake-ups and against a notify sent before the wait
        // began.
        queue_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // Checked before the queue, so changes still queued at stop are never delivered.
        if (stopping_) return;
        std::vector<Change> batch = std::move(queue_.front());
        queue_.pop_front();
        // Batches queued meanwhile are appended in FIFO order, keeping commit order while paying
        // for one snapshot and one database access.
        while (!queue_.empty()) {
            for (auto& change : queue_.front()) batch.push_back(std::move(change));
            queue_.pop_front();
        }
        // Released so writers calling publish never wait for a delivery.
        lock.unlock();
        try {
            deliver(std::move(batch));
        } catch (const std::exception&) {
            // A failed delivery loses these messages, never the hub.
        }
        lock.lock();
    }
}

void ChangeHub::deliver(std::vector<Change> batch) {
    std::vector<std::shared_ptr<const Channel>> channels;
    const auto now = clock_();
    // Expired channels are closed here too, so no change reaches a channel past its expiry even if
    // close_expired was not called.
    for (auto& channel : snapshot()) {
        if (channel->expires_at && now >= *channel->expires_at) {
            close_channel(channel, expired_message);
        } else {
            channels.push_back(std::move(channel));
        }
    }
    if (channels.empty()) return;

    std::vector<ParsedChange> parsed;
    parsed.reserve(batch.size());
    for (const Change& change : batch) {
        const auto kind = kind_of(change.type);
        if (!kind || !shapes_.count(change.table)) continue;
        ParsedChange item;
        item.change = &change;
        item.kind = *kind;
        // Parsing without exceptions yields a discarded value for invalid JSON, and such changes
        // are skipped; an empty string leaves the field null.
        if (!change.record.empty()) item.record = json::parse(change.record, nullptr, false);
        if (!change.old_record.empty()) item.old_record = json::parse(change.old_record, nullptr, false);
        if (item.record.is_discarded() || item.old_record.is_discarded()) continue;
        parsed.push_back(std::move(item));
    }

    // Who wants what, and which read-rule checks that needs (one per change, caller and row).
    std::vector<Candidate> candidates;
    std::vector<VisibilityCheck> checks;
    std::map<std::tuple<std::size_t, int, std::string, bool>, std::size_t> check_index;
    // Deduplicates checks by change, role, user id and which row; three channels of one user on
    // the same insert share a single check.
    const auto check_for = [&](std::size_t change, const Caller& caller, bool old_row) {
        const auto key = std::make_tuple(change, static_cast<int>(caller.role), caller.user_id, old_row);
        const auto [found, added] = check_index.emplace(key, checks.size());
        if (added) checks.push_back({change, &caller, old_row});
        return found->second;
    };
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const ParsedChange& item = parsed[i];
        for (const auto& channel : channels) {
            json ids = json::array();
            for (const Binding& binding : channel->bindings) {
                if (!binding.wants(item.kind)) continue;
                if (!binding.table.empty() && binding.table != item.change->table) continue;
                // Filters see row(), the old row for deletes.
                if (binding.filter && !row_matches(*binding.filter, item.row())) continue;
                ids.push_back(binding.id);
            }
            if (ids.empty()) continue;
            Candidate candidate{i, channel.get(), std::move(ids),
                                check_for(i, channel->caller, item.kind == ChangeKind::remove), std::nullopt};
            // Updates need a second check that decides whether the old row is shown whole or
            // reduced to its key.
            if (item.kind == ChangeKind::update) candidate.old_row_check = check_for(i, channel->caller, true);
            candidates.push_back(std::move(candidate));
        }
    }
    if (candidates.empty()) return;

    // All checks run in one callback so the database is held once per batch; the raw JSON text is
    // passed, not the parsed row.
    database_([&](db::Database& db) {
        for (VisibilityCheck& check : checks) {
            const ParsedChange& item = parsed[check.change];
            const std::string& row = check.old_row ? item.change->old_record : item.change->record;
            try {
                check.admitted = visibility_.visible(db, item.change->table, *check.caller, row);
            } catch (const std::exception&) {
                // An exception from a check counts as not visible and does not stop the remaining
                // checks.
                check.admitted = false;  // in doubt, nothing is shown
            }
        }
    });

    // The message body of each change, built once; updates whose old row the caller may not
    // read show only its primary key.
    std::map<std::pair<std::size_t, bool>, std::string> bodies;
    // Cached per change and old-row mode, so an update has at most two bodies however many
    // channels receive it.
    const auto body_for = [&](std::size_t index, bool whole_old_row) -> const std::string& {
        const auto key = std::make_pair(index, whole_old_row);
        if (const auto found = bodies.find(key); found != bodies.end()) return found->second;
        const ParsedChange& item = parsed[index];
        const TableShape& shape = shapes_.find(item.change->table)->second;
        // Assembled as text so the pre-dumped columns_json is inserted unchanged; schema is always
        // "public".
        std::string data = "{\"schema\":\"public\",\"table\":" + dump(json(item.change->table)) +
                           ",\"commit_timestamp\":" + dump(json(item.change->commit_timestamp)) +
                           ",\"type\":" + dump(json(item.change->type)) +
                           ",\"columns\":" + shape.columns_json;
        if (item.kind != ChangeKind::remove) data += ",\"record\":" + dump(item.record);
        if (item.kind != ChangeKind::insert) {
            json old = item.old_record;
            // Example: with primary key id, an old row {"id":5,"note":"x"} becomes {"id":5}; key
            // columns absent from the old row are omitted.
            if (!whole_old_row && old.is_object()) {
                json key_only = json::object();
                for (const auto& column : shape.primary_key) {
                    if (old.contains(column)) key_only[column] = old[column];
                }
                old = std::move(key_only);
            }
            data += ",\"old_record\":" + dump(old);
        }
        data += ",\"errors\":null}";
        // References into a std::map stay valid as later bodies are inserted, so returning one is
        // sound.
        return bodies.emplace(key, std::move(data)).first->second;
    };

    for (const Candidate& candidate : candidates) {
        // For updates this is the new row; if the caller may not read it nothing is sent.
        if (!checks[candidate.row_check].admitted) continue;
        // Inserts and deletes have no old-row check and count as whole.
        const bool whole_old_row = !candidate.old_row_check || checks[*candidate.old_row_check].admitted;
        auto peer = candidate.channel->peer.lock();
        if (!peer) continue;
        const std::string payload = "{\"ids\":" + dump(candidate.ids) +
                                    ",\"data\":" + body_for(candidate.change, whole_old_row) + "}";
        // Pushed frames carry null join_ref and ref, since they answer no client message.
        peer->send_text(phoenix_frame_raw(nullptr, nullptr, candidate.channel->topic, "postgres_changes", payload));
    }
}

}  // namespace domivel::dataservice::realtime
