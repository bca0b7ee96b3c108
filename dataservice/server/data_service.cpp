/*
 * Assembles the local service around one SharedDatabase, which every part reaches through use().
 * open_database opens the file and applies the migrations in a fixed order. Impl wires the REST
 * engine, auth, storage, realtime and rules services to it. start runs once: it binds the port,
 * builds auth with the bound port, installs the routes and the WebSocket upgrade hook, starts the
 * rules, and only then starts the server threads. stop and the destructor shut down the rules, the
 * server and realtime, in that order.
 */
#include "server/data_service.hpp"

#include "auth/auth_schema.hpp"
#include "auth/auth_service.hpp"
#include "auth/crypto.hpp"
#include "db/migrations.hpp"
#include "realtime/realtime_service.hpp"
#include "rules/rules_migrations.hpp"
#include "rules/service_rules.hpp"
#include "schema/public_migrations.hpp"
#include "server/gateway.hpp"
#include "server/http_server.hpp"
#include "server/router.hpp"
#include "server/shared_database.hpp"
#include "server/site.hpp"
#include "server/url.hpp"
#include "storage/storage_schema.hpp"
#include "storage/storage_service.hpp"

#include <domivel/assets/embedded_ui.hpp>

#ifdef DOMIVEL_HAVE_REST_ENGINE
#include "functions/function_migrations.hpp"
#include "functions/server_functions.hpp"
#include "rest/rest_engine.hpp"
#endif

#include <stdexcept>

namespace domivel::dataservice {
namespace {

constexpr const char* database_file_name = "domivel.db";

db::Database open_database(const Settings& settings) {
    auto database = db::Database::open(settings.data_dir / database_file_name);
    // Public tables first: nothing in them refers to the auth tables.
    schema::apply_public_migrations(database);
    db::apply_migrations(database, auth::schema_component, auth::auth_migrations());
    db::apply_migrations(database, storage::schema_component, storage::storage_migrations());
    // The service's own rules are triggers on the public tables; the functions use their views.
    rules::apply_rules_migrations(database);
#ifdef DOMIVEL_HAVE_REST_ENGINE
    functions::apply_function_migrations(database);
#endif
    return database;
}

}  // namespace

class DataService::Impl {
public:
    explicit Impl(Settings settings)
        : settings_(std::move(settings)), database_((auth::ensure_sodium(), open_database(settings_))) {
        // The secrets are checked only after open_database, so a refusal here still leaves the
        // migrations applied on disk.
        if (settings_.jwt_secret.empty() || settings_.service_role_key.empty()) {
            throw std::invalid_argument("the data service needs its JWT secret and service_role key");
        }
#ifdef DOMIVEL_HAVE_REST_ENGINE
        // The REST engine is built inside database_.use, with the raw database passed to its
        // constructor; the server functions are then registered on that engine.
        rest_ = database_.use([](db::Database& db) { return std::make_unique<rest::RestEngine>(db); });
        functions::register_server_functions(*rest_);
#endif
    }

    boost::asio::ip::tcp::endpoint start(std::uint16_t port) {
        // server_ is never reset, not even by stop, so any second start throws.
        if (server_) throw std::logic_error("the data service is already started");
        HttpLimits limits;
        // Room for the multipart framing around the largest file.
        limits.max_upload_body_bytes = settings_.storage_max_bytes + 64 * 1024;
        // Only POSTs under /storage/v1/object/ get the larger upload limit; every other request
        // keeps max_body_bytes. The path checked here is still percent-encoded and has no query.
        limits.is_upload = [](std::string_view method, std::string_view path) {
            return method == "POST" && path.starts_with("/storage/v1/object/");
        };
        // The handler dereferences router_, which is assigned further down. No request reaches it
        // before serve() starts the threads, and by then router_ is set.
        server_ = std::make_unique<HttpServer>(
            [this](const HttpRequest& request) { return router_->handle(request); }, unreadable_request, limits);
        const auto endpoint = server_->listen(port);
        // Links in e-mails and redirect checks need the port actually bound.
        auth_ = std::make_unique<auth::AuthService>(database_, settings_, endpoint.port());
        Routes routes;
        routes.auth = auth_.get();
        routes.rest = [this](const HttpRequest& request, std::string_view route, const Caller& caller) {
            HttpAnswer answer = rest(request, route, caller);
            // E-mails that a committed write queued (team invitations) go out now.
            if (request.method != "GET" && request.method != "HEAD") rules_.after_write();
            return answer;
        };
        routes.storage = [this](const HttpRequest& request, std::string_view route, KeyKind key) {
            // The caller is built in a callback, so the token is checked only if storage invokes
            // it. A failed check becomes a plain message string, not the 401 answer that
            // rest_caller built.
            return storage_.handle(request, route, [&]() -> std::variant<Caller, std::string> {
                auto caller = rest_caller(request, key, ApiKeys{settings_.anon_key, settings_.service_role_key},
                                          [this](std::string_view token) { return auth_->check_access_token(token); });
                if (auto* accepted = std::get_if<Caller>(&caller)) return std::move(*accepted);
                return std::string("invalid or expired access token");
            });
        };
        routes.site = [](const HttpRequest& request, std::string_view) {
            return serve_site(assets::embedded_ui(), request);
        };
        router_ = std::make_unique<Router>(std::move(routes), ApiKeys{settings_.anon_key, settings_.service_role_key});
        // Realtime needs auth_ for its token checker, and it must install the upgrade hook before
        // serve() accepts the first connection.
        start_realtime();
        rules_.start();
        server_->serve();
        return endpoint;
    }

    void stop() {
        // server_ and realtime_ are null-checked, so stop can run before start or more than once;
        // the server waits for requests in flight before realtime stops.
        rules_.stop();
        if (server_) server_->stop();
        if (realtime_) realtime_->stop();
    }

    ~Impl() {
        stop();
        // The after-use hook captures this and calls realtime_, which is destroyed before
        // database_; clearing the hook keeps database_ from calling into a destroyed service.
        database_.set_after_use({});
    }

private:
    // The change feed: capture installed now that every table exists, delivery after each
    // use of the database, and WebSockets on /realtime/v1/websocket.
    void start_realtime() {
        // The checker gets both keys and a callback into auth_, so it must be built after start
        // has created auth_.
        auto check_token = realtime::make_token_checker(
            settings_.anon_key, settings_.service_role_key,
            [this](std::string_view token) { return auth_->check_access_token(token); });
        // The service is constructed inside database_.use so its constructor gets the database
        // directly. Its work callback reaches the database later through database_.use as well.
        realtime_ = database_.use([&](db::Database& db) {
            return std::make_unique<realtime::RealtimeService>(
                db, rest::AccessRules::standard(),
                [this](const std::function<void(db::Database&)>& work) { database_.use(work); },
                std::move(check_token));
        });
        database_.set_after_use([this](db::Database& db) { realtime_->after_use(db); });
        server_->on_upgrade([this](const HttpRequest& request) -> std::variant<HttpAnswer, std::shared_ptr<WebSocketHandler>> {
            // The path is percent-decoded before the exact comparison, so an encoded spelling of
            // the same path also matches. A path that does not decode gets the same 404.
            const auto path = percent_decode(request.path, false);
            if (!path || *path != "/realtime/v1/websocket") return gateway_error(404, "no Route matched with those values");
            auto key = check_api_key(request, ApiKeys{settings_.anon_key, settings_.service_role_key});
            if (auto* refused = std::get_if<HttpAnswer>(&key)) return std::move(*refused);
            // A WebSocket session starts as anon or service_role from the API key alone; no bearer
            // token is read here.
            Caller key_caller;
            if (std::get<KeyKind>(key) == KeyKind::service_role) key_caller.role = Caller::Role::service_role;
            return realtime_->open_session(key_caller);
        });
    }

    HttpAnswer rest(const HttpRequest& request, std::string_view route, const Caller& caller) {
#ifdef DOMIVEL_HAVE_REST_ENGINE
        rest::RestRequest rest_request;
        rest_request.method = request.method;
        rest_request.path = std::string(route);
        rest_request.query = request.query;
        // A missing Prefer or Accept header becomes an empty string.
        rest_request.prefer = std::string(request.header("prefer").value_or(""));
        rest_request.accept = std::string(request.header("accept").value_or(""));
        rest_request.body = request.body;
        // Running inside database_.use means the after-use hook passes this request's changes to
        // realtime.
        return database_.use([&](db::Database&) { return rest_->handle(rest_request, caller); });
#else
        (void)request;
        (void)caller;
        return rest_shaped_error(404, "PGRST205",
                                 "Could not find the table 'public." + std::string(route) + "' in the schema cache");
#endif
    }

    Settings settings_;
    SharedDatabase database_;
#ifdef DOMIVEL_HAVE_REST_ENGINE
    std::unique_ptr<rest::RestEngine> rest_;
#endif
    std::unique_ptr<auth::AuthService> auth_;
    // Files under the data folder; their records in the database.
    storage::StorageService storage_{settings_.data_dir / "storage", settings_.storage_max_bytes,
                                     [this](const storage::StorageService::DatabaseWork& work) {
                                         database_.use([&](db::Database& db) { work(db); });
                                     }};
    std::unique_ptr<realtime::RealtimeService> realtime_;
    // Scheduled checks (at start, then every interval) and queued e-mails.
    rules::ServiceRules rules_{database_, settings_.data_dir / "outbox",
                               std::chrono::seconds(settings_.job_interval_seconds)};
    // Stays null until start() builds it.
    std::unique_ptr<Router> router_;
    std::unique_ptr<HttpServer> server_;  // last: stopped and destroyed before what it calls
};

DataService::DataService(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

DataService::~DataService() = default;

boost::asio::ip::tcp::endpoint DataService::start(std::uint16_t port) { return impl_->start(port); }

void DataService::stop() { impl_->stop(); }

}  // namespace domivel::dataservice
