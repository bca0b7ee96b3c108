// The channels that listen for changes, and the delivery of committed changes to them: in
// commit order, on the hub's own thread, only to channels whose caller may read the row. A
// writer only queues its changes; sending never waits for a socket (each connection has its own
// bounded queue).
#pragma once

#include "core/caller.hpp"
#include "db/database.hpp"
#include "realtime/change.hpp"
#include "realtime/row_visibility.hpp"
#include "realtime/subscription.hpp"
#include "rest/access_rules.hpp"
#include "schema/catalogue.hpp"
#include "server/websocket.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace domivel::dataservice::realtime {

// One joined channel of one connection.
struct Channel {
    std::uint64_t connection = 0;
    std::weak_ptr<WebSocketPeer> peer;
    std::string topic;
    nlohmann::json join_ref;
    Caller caller;
    std::optional<std::int64_t> expires_at;  // unix seconds of the caller's token
    std::vector<Binding> bindings;
};

class ChangeHub {
public:
    // Runs work(db) while holding the service's database connection.
    using DatabaseAccess = std::function<void(const std::function<void(db::Database&)>&)>;
    using Clock = std::function<std::int64_t()>;  // unix seconds

    ChangeHub(const schema::Catalogue& catalogue, const rest::AccessRules& rules,
              std::span<const std::string> tables, DatabaseAccess database, Clock clock = {});
    ~ChangeHub();
    ChangeHub(const ChangeHub&) = delete;
    ChangeHub& operator=(const ChangeHub&) = delete;

    std::uint64_t new_connection_id() { return ++connection_ids_; }
    std::int64_t new_binding_id() { return ++binding_ids_; }

    // Joins (or re-joins, replacing) the channel with its topic on its connection.
    void join(Channel channel);
    bool joined(std::uint64_t connection, std::string_view topic) const;
    void leave(std::uint64_t connection, std::string_view topic);
    void leave_all(std::uint64_t connection);
    // A new token for a joined channel; false when the channel is not joined.
    bool reauthorize(std::uint64_t connection, std::string_view topic, const Caller& caller,
                     std::optional<std::int64_t> expires_at);
    // Closes the connection's channels whose token has expired.
    void close_expired(std::uint64_t connection);

    bool has_channels() const noexcept { return channel_count_.load() > 0; }

    // Queues committed changes, in commit order. Cheap: call it while still holding the
    // database, so batches keep their order.
    void publish(std::vector<Change> changes);

    // Ends delivery (queued changes are dropped) and joins the hub's thread. Idempotent.
    void stop();

private:
    struct TableShape {
        std::string columns_json;  // [{"name","type"}…]
        std::vector<std::string> primary_key;
    };
    using ChannelKey = std::pair<std::uint64_t, std::string>;

    void run();
    void deliver(std::vector<Change> batch);
    std::vector<std::shared_ptr<const Channel>> snapshot() const;
    // Removes the channel (if it is still this one) and tells the client why.
    void close_channel(const std::shared_ptr<const Channel>& channel, std::string_view message);

    const schema::Catalogue& catalogue_;
    std::map<std::string, TableShape, std::less<>> shapes_;
    DatabaseAccess database_;
    Clock clock_;
    RowVisibility visibility_;  // used only inside database_

    std::atomic<std::uint64_t> connection_ids_{0};
    std::atomic<std::int64_t> binding_ids_{0};

    mutable std::mutex channels_mutex_;
    std::map<ChannelKey, std::shared_ptr<const Channel>, std::less<>> channels_;
    std::atomic<std::size_t> channel_count_{0};

    std::mutex queue_mutex_;
    std::condition_variable queue_ready_;
    std::deque<std::vector<Change>> queue_;
    bool stopping_ = false;
    std::thread worker_;  // last: started when everything above exists
};

// The frames that end a channel from the server side: a system error, then phx_close.
std::string system_error_frame(const nlohmann::json& join_ref, std::string_view topic,
                               std::string_view message);
std::string close_frame(const nlohmann::json& join_ref, std::string_view topic);

}  // namespace domivel::dataservice::realtime
