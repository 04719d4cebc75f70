#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pki/chain/HttpClient.h"

// Who the time-stamp service is told the user is, when the caller names
// nobody: the user name and password in the service's address, else
// ZVPDF_TSP_USER with ZVPDF_TSP_PASSWORD, else the user's credentials file.
namespace zv::core {

inline constexpr const char* kTspUserVariable = "ZVPDF_TSP_USER";
inline constexpr const char* kTspPasswordVariable = "ZVPDF_TSP_PASSWORD";

// Both variables, or nothing. The password leaves the environment at the
// first call and is kept for the process from then on.
std::optional<pki::chain::HttpAuth> environmentTspCredentials();

// $XDG_CONFIG_HOME/zarvena/tsp-credentials, else ~/.config/zarvena/tsp-credentials.
std::filesystem::path tspCredentialsFile();

// The first line "URL USER PASSWORD" of `text` whose URL is `url`, one
// trailing '/' on either side not counting; the password is the rest of the
// line. Blank lines and lines beginning with '#' are passed over.
std::optional<pki::chain::HttpAuth> credentialsLineFor(std::string_view text, std::string_view url);

// The line of `file` for `url`; nothing when there is no file. A file that
// is not a regular file of the user, or that group or others may use, is
// refused (TspError TSP_E_BAD_REQUEST, its text naming the file and
// the fix): it would hand the password to others.
std::optional<pki::chain::HttpAuth> fileTspCredentials(const std::filesystem::path& file, std::string_view url);

// The credentials for the service at `url` that the address itself does not
// carry: the environment's, else the file's.
std::optional<pki::chain::HttpAuth> tspCredentialsFor(const std::string& url);

}  // namespace zv::core
