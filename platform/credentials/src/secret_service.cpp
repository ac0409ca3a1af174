/*
 * Keeps and finds account passwords in the desktop's keyring through libsecret's blocking calls.
 * Find and Keep pass the same schema and the same four attributes, which is what makes a kept
 * password turn up again; a change to one must be made in the other. Errors from the library are
 * freed here and reach the caller only as a plain false.
 */
#include "platform/credentials/secret_service.h"

#include <libsecret/secret.h>

#include <algorithm>

#include <string>

namespace credentials {
namespace {

// Matched by its attributes alone, so that an item kept by hand (secret-tool) is found too.
const SecretSchema* PasswordSchema() {
  // The entry with the null name ends the attribute list. The port is declared as a string like
  // the others, so both methods turn it into decimal text first, 993 into "993".
  static const SecretSchema schema = {"org.corvane.MailAccount",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"host", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"port", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

class Desktop : public SecretService {
 public:
  Found Find(const AccountId& account) override {
    const std::string port = std::to_string(account.port);
    GError* error = nullptr;
    // The attributes are name and value pairs closed by a null pointer. Without that last argument
    // the library would read on past the list. The call blocks until the service replies.
    gchar* password = secret_password_lookup_sync(
        PasswordSchema(), nullptr, &error, "service", "corvane", "user", account.user.c_str(),
        "host", account.host.c_str(), "port", port.c_str(), nullptr);
    Found found;
    // No bus, no service on it, a refused unlock: all of them "no answer", for the user to be
    // asked.
    found.answered = error == nullptr;
    if (error != nullptr) g_error_free(error);
    if (password != nullptr) {
      found.password = std::string(password);
      secret_password_free(password);  // wipes it
    }
    return found;
  }

  bool Keep(const AccountId& account, std::string_view password) override {
    const std::string port = std::to_string(account.port);
    const std::string label = "Corvane: the password of " + account.user + "@" + account.host;
    // A string_view need not end in a NUL, which the C call below relies on, so it gets a copy
    // that is overwritten afterwards.
    std::string text(password);
    GError* error = nullptr;
    // An item with the same attributes in the collection is updated, so a new password replaces
    // the old one. The label is only for people to read and plays no part in the lookup.
    const gboolean kept = secret_password_store_sync(
        PasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &error,
        "service", "corvane", "user", account.user.c_str(), "host", account.host.c_str(), "port",
        port.c_str(), nullptr);
    std::fill(text.begin(), text.end(), '\0');
    if (error != nullptr) g_error_free(error);
    return kept != FALSE;
  }
};

}  // namespace

SecretService& DesktopSecretService() {
  // Built at the first call and shared from then on; it holds no data of its own.
  static Desktop desktop;
  return desktop;
}

}  // namespace credentials
