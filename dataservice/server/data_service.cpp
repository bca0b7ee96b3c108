#include "server/data_service.hpp"

#include "auth/auth_schema.hpp"
#include "auth/auth_service.hpp"
#include "auth/crypto.hpp"
#include "db/migrations.hpp"
#include "schema/public_migrations.hpp"
#include "server/gateway.hpp"
#include "server/http_server.hpp"
#include "server/router.hpp"
#include "server/shared_database.hpp"
#include "server/site.hpp"

#include <domivel/assets/embedded_ui.hpp>

#ifdef DOMIVEL_HAVE_REST_ENGINE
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
    return database;
}

}  // namespace

class DataService::Impl {
public:
    explicit Impl(Settings settings)
        : settings_(std::move(settings)), database_((auth::ensure_sodium(), open_database(settings_))) {
        if (settings_.jwt_secret.empty() || settings_.service_role_key.empty()) {
            throw std::invalid_argument("the data service needs its JWT secret and service_role key");
        }
#ifdef DOMIVEL_HAVE_REST_ENGINE
        rest_ = database_.use([](db::Database& db) { return std::make_unique<rest::RestEngine>(db); });
#endif
    }

    boost::asio::ip::tcp::endpoint start(std::uint16_t port) {
        if (server_) throw std::logic_error("the data service is already started");
        server_ = std::make_unique<HttpServer>(
            [this](const HttpRequest& request) { return router_->handle(request); }, unreadable_request);
        const auto endpoint = server_->listen(port);
        // Links in e-mails and redirect checks need the port actually bound.
        auth_ = std::make_unique<auth::AuthService>(database_, settings_, endpoint.port());
        Routes routes;
        routes.auth = auth_.get();
        routes.rest = [this](const HttpRequest& request, std::string_view route, const Caller& caller) {
            return rest(request, route, caller);
        };
        routes.site = [](const HttpRequest& request, std::string_view) {
            return serve_site(assets::embedded_ui(), request);
        };
        router_ = std::make_unique<Router>(std::move(routes), ApiKeys{settings_.anon_key, settings_.service_role_key});
        server_->serve();
        return endpoint;
    }

    void stop() {
        if (server_) server_->stop();
    }

    ~Impl() { stop(); }

private:
    HttpAnswer rest(const HttpRequest& request, std::string_view route, const Caller& caller) {
#ifdef DOMIVEL_HAVE_REST_ENGINE
        rest::RestRequest rest_request;
        rest_request.method = request.method;
        rest_request.path = std::string(route);
        rest_request.query = request.query;
        rest_request.prefer = std::string(request.header("prefer").value_or(""));
        rest_request.accept = std::string(request.header("accept").value_or(""));
        rest_request.body = request.body;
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
    std::unique_ptr<Router> router_;
    std::unique_ptr<HttpServer> server_;  // last: stopped and destroyed before what it calls
};

DataService::DataService(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

DataService::~DataService() = default;

boost::asio::ip::tcp::endpoint DataService::start(std::uint16_t port) { return impl_->start(port); }

void DataService::stop() { impl_->stop(); }

}  // namespace domivel::dataservice
