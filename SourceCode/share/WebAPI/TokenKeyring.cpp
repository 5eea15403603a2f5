#include "TokenKeyring.h"

#include "Platform/Utf.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
const SecretSchema* tokenSchema()
{
    static const SecretSchema schema = {
        "org.lapmira.WebToken",
        SECRET_SCHEMA_NONE,
        {
            {"uid", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// A session bus to ask: an address in the environment, or the per-user bus socket.
bool sessionBusExists()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    return runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Drops every entry of ours: there is one token, the current user's.
bool clearAll()
{
    GError* error = nullptr;
    secret_password_clear_sync(tokenSchema(), nullptr, &error, nullptr);
    if (!error)
        return true;
    g_error_free(error);
    return false;
}
} // namespace

bool CTokenKeyring::available()
{
    if (!sessionBusExists())
        return false;
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (error)
    {
        g_error_free(error);
        return false;
    }
    // A keyring that is locked or missing would ask for a password nobody can type here.
    bool usable = false;
    if (SecretCollection* collection =
            secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
                                             &error))
    {
        usable = !secret_collection_get_locked(collection);
        g_object_unref(collection);
    }
    if (error)
        g_error_free(error);
    g_object_unref(service);
    return usable;
}

bool CTokenKeyring::save(int uid, const std::wstring& token)
{
    if (!clearAll())
        return false;
    if (token.empty())
        return true;
    GError* error = nullptr;
    const std::string secret = plat::wideToUtf8(token);
    const gboolean stored = secret_password_store_sync(tokenSchema(), SECRET_COLLECTION_DEFAULT,
                                                       "Lapmira web service", secret.c_str(), nullptr, &error,
                                                       "uid", uid, nullptr);
    if (error)
        g_error_free(error);
    return stored;
}

std::wstring CTokenKeyring::load(int uid)
{
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(tokenSchema(), nullptr, &error, "uid", uid, nullptr);
    if (error)
        g_error_free(error);
    if (!secret)
        return {};
    std::wstring token = plat::utf8ToWide(secret);
    secret_password_free(secret);
    return token;
}

CTokenStores::CTokenStores(std::unique_ptr<tokenVault_V> primary, std::vector<std::unique_ptr<tokenVault_V>> others)
    : m_pPrimary(std::move(primary)), m_others(std::move(others))
{}

bool CTokenStores::save(int uid, const std::wstring& token)
{
    // The token lives in one store only: a copy an earlier run left in another (the file of a
    // run without a keyring) must not outlive a log-out or a newer token.
    bool ok = m_pPrimary->save(uid, token);
    for (const auto& other : m_others)
        ok = other->save(uid, std::wstring()) && ok;
    return ok;
}

std::wstring CTokenStores::load(int uid)
{
    return m_pPrimary->load(uid);
}

std::unique_ptr<tokenVault_V> makeTokenVault()
{
    if (!CTokenKeyring::available())
        return std::make_unique<CTokenFile>();
    std::vector<std::unique_ptr<tokenVault_V>> others;
    others.push_back(std::make_unique<CTokenFile>());
    return std::make_unique<CTokenStores>(std::make_unique<CTokenKeyring>(), std::move(others));
}
